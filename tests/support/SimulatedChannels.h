#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "SimulatedPortRegistry.h"
#include "SystemPortServices.h"

namespace korvane::test {

// Both channels of an application core on simulated ports of their own (COM1 and COM2), with a
// capture document. Tests deliver events to the endpoints and wait until the capture threads
// have taken them; nothing sleeps.
class SimulatedChannels : public testing::Test {
  protected:
    SimulatedChannels() {
        static std::atomic<int> serial{0};
        const std::string stem = "sim:test" + std::to_string(serial++) + "-";
        for (int channel = 0; channel < 2; ++channel) {
            names[channel] = stem + std::to_string(channel + 1);
            endpoint[channel] = SimulatedPortRegistry::Instance().Add(names[channel]);
            core.deviceMap.Set(channel + 1, names[channel]);
        }
        core.SetCaptureDoc(&doc);
    }
    ~SimulatedChannels() override {
        core.StopChannels();
        for (const std::string& name : names) {
            SimulatedPortRegistry::Instance().Remove(name);
        }
    }

    // Opens the enabled channels and starts their capture threads, as Open Ports does.
    void OpenPorts() {
        for (int channel = 0; channel < 2; ++channel) {
            if (core.enabled[channel]) {
                ASSERT_TRUE(core.Device(channel).Open(core.portNumber[channel]))
                    << core.Device(channel).LastError();
            }
        }
        for (int channel = 0; channel < 2; ++channel) {
            if (core.enabled[channel]) {
                ASSERT_TRUE(core.Device(channel).StartCapture());
            }
        }
        Settle();
    }

    // Waits until every open channel's thread waits with nothing left to report.
    void Settle() {
        for (int channel = 0; channel < 2; ++channel) {
            ASSERT_TRUE(endpoint[channel]->WaitUntilIdle(std::chrono::seconds(10)))
                << "channel " << channel + 1 << " did not settle";
        }
    }

    // Copies of the records captured so far.
    std::vector<CKovBloc> Records() {
        const std::lock_guard lock(doc.documentLock);
        std::vector<CKovBloc> copies;
        for (const auto& record : doc.allRecords) {
            copies.emplace_back(*record);
        }
        return copies;
    }

    SystemPortServices services;
    ApplicationCore core{services};
    CKorvaneDoc doc{core.applicationLock};
    std::string names[2];
    std::shared_ptr<SimulatedEndpoint> endpoint[2];
};

}  // namespace korvane::test
