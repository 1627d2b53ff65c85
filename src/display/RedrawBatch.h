#pragma once

#include <cstddef>

namespace korvane {

class ListControl;

// Brackets a batch of row additions: painting is off for the batch, and at its end the list
// follows the newest row when asked to and the row that was last before the batch was on screen
// (the row just below the last fully visible one counts as on screen), or the list was empty.
class RedrawBatch {
  public:
    RedrawBatch(ListControl& control, bool autoScroll);
    ~RedrawBatch();
    RedrawBatch(const RedrawBatch&) = delete;
    RedrawBatch& operator=(const RedrawBatch&) = delete;

  private:
    ListControl& control_;
    bool autoScroll_;
    long long lastIndex_;
};

}  // namespace korvane
