#pragma once

#include <array>

#include "LineSettingsAccess.h"

namespace korvane {

// Line settings of two channels held as plain values, for programs without serial devices.
class StoredLineSettings final : public LineSettingsAccess {
  public:
    [[nodiscard]] LineSettings GetLineSettings(int channel) const override {
        return channels_.at(static_cast<std::size_t>(channel));
    }
    void SetLineSettings(int channel, const LineSettings& settings) override {
        channels_.at(static_cast<std::size_t>(channel)) = settings;
    }

  private:
    std::array<LineSettings, kChannelCount> channels_{};
};

}  // namespace korvane
