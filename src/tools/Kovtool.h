#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvane::kovtool {

// Exit statuses of kovtool.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // a file could not be read or written
inline constexpr int kUsage = 2;    // wrong arguments

// Runs kovtool with its arguments (without the program name), writing to out and err.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The commands; args start after the command's name.
int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunRecover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::kovtool
