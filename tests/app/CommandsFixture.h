#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QThread>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CSettingDlg.h"
#include "CommBits.h"
#include "FileImage.h"
#include "SimulatedPortRegistry.h"
#include "TestRecords.h"

namespace korvane {

// The application on two simulated ports of its own (COM1 and COM2), with scripted answers, a
// profile in memory and a recording directory of its own.
class Commands : public testing::Test {
  protected:
    Commands() {
        static int serial = 0;
        for (int c = 0; c < 2; ++c) {
            names[c] = "sim:commands" + std::to_string(serial) + "-" + std::to_string(c + 1);
            endpoints[c] = SimulatedPortRegistry::Instance().Add(names[c]);
            profile.entries["Devices/COM" + std::to_string(c + 1)] = names[c];
        }
        ++serial;
        app.ReadProfile();
        app.recordingDirectory = recordings.path();
        app.defaultPartsDirectory = recordings.path() / "parts";
        app.runConfigDialog = [this](CSettingDlg& dialog) {
            ++configRuns;
            portsOpenDuringConfig |= app.AnyPortOpen();
            return onConfig ? onConfig(dialog) : false;
        };
    }
    ~Commands() override {
        app.Core().StopChannels();
        for (const std::string& name : names) {
            SimulatedPortRegistry::Instance().Remove(name);
        }
    }
    // Runs the event loop (refresh timers, capture threads' records) until `condition` holds, at
    // most two seconds; whether it holds.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 400 && !condition(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return condition();
    }
    void Capture(int count) {
        for (int i = 0; i < count; ++i) {
            app.Document().AddCapturedRecord(
                test::MakeRecord(1, event::kRxChar, test::Bytes("x"), i));
        }
    }

    test::TempDir recordings;
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    std::string names[2];
    std::shared_ptr<SimulatedEndpoint> endpoints[2];
    int configRuns = 0;
    bool portsOpenDuringConfig = false;
    std::function<bool(CSettingDlg&)> onConfig;
};

}  // namespace korvane
