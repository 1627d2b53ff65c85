#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

class ByteSink;
class CKovBloc;
class LineSettingsAccess;

// A capture in Korvane's own format written front to back to a stream that cannot seek (a pipe,
// standard output): the form of an interrupted recording (the header, the mark of a recording
// in progress as the count, then the records), which 'kovtool recover' and the window read.
class CaptureFileStreamWriter {
  public:
    // Writes the header with the channels' line settings and the counter frequency.
    CaptureFileStreamWriter(ByteSink& sink, const LineSettingsAccess& lines,
                            std::int64_t counterFrequency);
    void Add(const CKovBloc& record);

  private:
    ByteSink& sink_;
    std::vector<std::uint8_t> bytes_;
    bool first_ = true;
};

}  // namespace korvane
