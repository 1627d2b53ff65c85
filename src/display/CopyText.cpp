/*
 * Makes the clipboard text in one blocking call: a single SlicedCopy step given 24 hours, then its
 * text.
 */
#include "CopyText.h"

#include "SlicedCopy.h"

namespace korvane {

std::string CopyText(const CKorvaneView& rows, std::vector<std::size_t> selected,
                     rowCells::TextEncoding encoding) {
    SlicedCopy copy(rows, std::move(selected), encoding);
    (void)copy.Step(std::chrono::hours(24));
    return copy.TakeText();
}

}  // namespace korvane
