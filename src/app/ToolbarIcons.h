#pragma once

#include <QIcon>

namespace korvane {

// The toolbar's images, drawn for this project.
enum class ToolbarIcon {
    New,
    Open,
    Save,
    Go,
    Stop,
    Config,
    Binary,
    Ascii,
    Expert,
    Frames,
    Print,
    About
};

[[nodiscard]] QIcon MakeToolbarIcon(ToolbarIcon kind);

}  // namespace korvane
