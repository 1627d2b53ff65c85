#include "ApplicationCore.h"

#include "CKorvaneDoc.h"

namespace korvane {

ApplicationCore::ApplicationCore(PortServices& services) : device1_(services), device2_(services) {
    device1_.SetOwner(this, 0);
    device2_.SetOwner(this, 1);
}

ApplicationCore::~ApplicationCore() {
    StopChannels();
}

void ApplicationCore::SynchroniseSpeedFrom(const CKorvaneDevice& device, const PortState& state) {
    if (!synchroniseSpeed) {
        return;
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (enabled[static_cast<std::size_t>(channel)] && &Device(channel) != &device) {
            Device(channel).ApplyPortState(state);
        }
    }
}

void ApplicationCore::StopChannels() {
    device1_.stopRequested = true;
    device2_.stopRequested = true;
    device1_.Close();
    device2_.Close();
    // Both threads have ended: whatever they handed over enters the capture.
    if (CKorvaneDoc* doc = GetCaptureDoc()) {
        doc->FlushLanes();
    }
}

LineSettings ApplicationCore::GetLineSettings(int channel) const {
    return Device(channel).GetLineSettings();
}

void ApplicationCore::SetLineSettings(int channel, const LineSettings& settings) {
    Device(channel).SetLineSettings(settings);
}

}  // namespace korvane
