#pragma once

#include <QFont>

#include "FontDescription.h"

namespace korvane {

// A font description as a QFont for a device: a negative height is the character height in the
// device's pixels (dots), a positive one is taken as the same size too (Qt sizes fonts by their
// character height). Weights 100-900 are Qt's and the description's alike; 0 is normal.
[[nodiscard]] QFont ToQFont(const FontDescription& description);

// The description of a QFont drawn on a device of `dpiY` dots per inch.
[[nodiscard]] FontDescription FromQFont(const QFont& font, int dpiY);

}  // namespace korvane
