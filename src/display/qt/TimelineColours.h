#pragma once

#include <QColor>

#include "BoxCategory.h"
#include "TimelineTicks.h"

namespace korvane {

// The timeline's colours: one per box category and one per kind of tick.
[[nodiscard]] QColor CategoryColour(BoxCategory category);
[[nodiscard]] QColor TickColour(TickKind kind);

}  // namespace korvane
