/*
 * Runs the extcap command on the process's arguments and standard streams.
 */
#include <iostream>

#include "Kovtool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = korvane::kovtool::RunExtcap(args, std::cout, std::cerr);
    // Flushing first brings out errors of text still buffered; output that could not be written
    // then turns the status into a failure.
    std::cout.flush();
    return std::cout ? status : korvane::kovtool::kFailure;
}
