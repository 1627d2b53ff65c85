#pragma once

#include "LineSettings.h"

namespace korvane {

// How the capture file reaches the line settings of the two channels: saving asks each channel
// for its settings, loading gives each channel the settings stored in the file. The capture
// engine implements it with the channels' devices; tools and tests with StoredLineSettings.
class LineSettingsAccess {
  public:
    static constexpr int kChannelCount = 2;

    virtual ~LineSettingsAccess() = default;
    // channel is 0 for Channel 1 and 1 for Channel 2.
    [[nodiscard]] virtual LineSettings GetLineSettings(int channel) const = 0;
    virtual void SetLineSettings(int channel, const LineSettings& settings) = 0;
};

// Gives both channels of `to` the settings of `from`.
inline void CopyLineSettings(const LineSettingsAccess& from, LineSettingsAccess& to) {
    for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
        to.SetLineSettings(channel, from.GetLineSettings(channel));
    }
}

}  // namespace korvane
