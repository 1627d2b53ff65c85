#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvane::kovtool {

struct CaptureOptions;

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
// A capture as `kovtool capture` runs it, with options already checked; `program` begins what it
// says on `err` ("kovtool capture").
int RunCaptureWith(CaptureOptions options, const std::string& program, std::ostream& out,
                   std::ostream& err);
int RunRecover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The Wireshark capture source (korvane-extcap): its arguments are Wireshark's.
int RunExtcap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::kovtool
