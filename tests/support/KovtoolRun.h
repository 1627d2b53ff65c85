#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Kovtool.h"

namespace korvane::test {

struct KovtoolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs kovtool in this process with the arguments, catching what it prints.
inline KovtoolResult RunKovtool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = kovtool::Run(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace korvane::test
