/*
 * Carries settings between a Configuration value and the two live devices, and ends their captures
 * together. CurrentConfiguration reads the devices into a copy, Apply writes a configuration back
 * to them, and SynchroniseSpeedFrom relays one device's detection step to the other on the thread
 * that made it. StopChannels has to join both capture threads before the document's lanes are
 * flushed.
 */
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
        // The stepping device has let go of its own lock by now; when both channels step at once,
        // each call needs the other device's lock. ApplyPortState does not call back here, so a
        // step is not bounced between the channels.
        if (enabled[static_cast<std::size_t>(channel)] && &Device(channel) != &device) {
            Device(channel).ApplyPortState(state);
        }
    }
}

void ApplicationCore::StopChannels() {
    // Both flags go up before the first Close, which joins a thread: Channel 2's can wind down
    // while Channel 1's is waited for.
    device1_.stopRequested = true;
    device2_.stopRequested = true;
    device1_.Close();
    device2_.Close();
    // Both threads have ended: whatever they handed over enters the capture.
    if (CKorvaneDoc* doc = GetCaptureDoc()) {
        doc->FlushLanes();
    }
}

Configuration ApplicationCore::CurrentConfiguration(const Configuration& display) const {
    Configuration config = display;
    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const CKorvaneDevice& device = Device(c);
        ChannelConfig& channel = config.channels[i];
        channel.enabled = enabled[i];
        channel.protocolDetection = device.protocolDetection;
        channel.dsrAware = device.dsrAware;
        channel.ctsAware = device.ctsAware;
        channel.portNumber = portNumber[i];
        channel.line = device.GetLineSettings();
        channel.device = ResolveDevice(portNumber[i]);
    }
    config.synchroniseSpeed = synchroniseSpeed;
    // Apply gives both devices the same value, so the first one speaks for both.
    config.resumeLostPorts = Device(0).resumeLostPort;
    return config;
}

void ApplicationCore::Apply(const Configuration& config) {
    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const ChannelConfig& channel = config.channels[i];
        if (enabled[i] != channel.enabled) {
            enabled[i] = channel.enabled;
            if (!channel.enabled) {
                Device(c).Close();
            }
        }
    }
    synchroniseSpeed = config.synchroniseSpeed;
    const ChannelConfig& first = config.channels[0];
    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const ChannelConfig& channel = config.channels[i];
        CKorvaneDevice& device = Device(c);
        device.protocolDetection = channel.protocolDetection;
        device.resumeLostPort = config.resumeLostPorts;
        // With synchronisation on, a configuration with Channel 1 at 9600 and Channel 2 at 19200
        // leaves both at 9600.
        device.SetLineSettings(c == 1 && config.synchroniseSpeed ? first.line : channel.line);
        device.dsrAware = channel.dsrAware;
        device.ctsAware = channel.ctsAware;
        portNumber[i] = channel.portNumber;
        if (channel.device.empty()) {
            continue;
        }
        // A fresh DeviceMap gives the number's default. Clearing on a match also drops an older
        // mapping of that number. A port that is already open stays on its path until it is opened
        // again.
        if (channel.device != DeviceMap().Resolve(channel.portNumber)) {
            deviceMap.Set(channel.portNumber, channel.device);
        } else {
            deviceMap.Clear(channel.portNumber);
        }
    }
}

LineSettings ApplicationCore::GetLineSettings(int channel) const {
    return Device(channel).GetLineSettings();
}

void ApplicationCore::SetLineSettings(int channel, const LineSettings& settings) {
    Device(channel).SetLineSettings(settings);
}

}  // namespace korvane
