#pragma once

#include <QIcon>

namespace korvane {

// Korvane's own icon (the SVG that `make install` puts into the hicolor theme), drawn at the
// sizes window systems ask for: for the windows, the About box and the task bar.
[[nodiscard]] QIcon ProgramIcon();

}  // namespace korvane
