#pragma once

namespace korvane {

class ByteSink;
class CKorvaneView;
class FrameRows;

// The rows a display shows, as CSV for a spreadsheet (RFC 4180, UTF-8): a row of the column
// names, then each row's cells as the display shows them (the capture list's Time column in its
// Time format, the Text cell in UTF-8; the frames view's cells as Copy has them).
namespace csvRows {

void Write(const CKorvaneView& rows, ByteSink& sink);
void Write(const FrameRows& frames, ByteSink& sink);

}  // namespace csvRows
}  // namespace korvane
