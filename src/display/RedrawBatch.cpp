/*
 * Notes the last row and turns redraw off when made; when destroyed, scrolls if due and turns
 * redraw on again.
 */
#include "RedrawBatch.h"

#include "ListControl.h"

namespace korvane {

RedrawBatch::RedrawBatch(ListControl& control, bool autoScroll)
    : control_(control),
      autoScroll_(autoScroll),
      lastIndex_(static_cast<long long>(control.ItemCount()) - 1) {
    control_.SetRedraw(false);
}

RedrawBatch::~RedrawBatch() {
    if (autoScroll_ && control_.ItemCount() > 0) {
        const auto top = static_cast<long long>(control_.TopIndex());
        const auto perPage = static_cast<long long>(control_.CountPerPage());
        // With row 10 at the top and 20 per page, an old last row 30 is followed and 31 is not.
        if (lastIndex_ < 0 || (top <= lastIndex_ && lastIndex_ <= top + perPage)) {
            control_.EnsureVisible(control_.ItemCount() - 1, false);
        }
    }
    control_.SetRedraw(true);
}

}  // namespace korvane
