// Go to Time's dialog: a time the list cannot go to is said in the dialog, which stays open with
// the reason readable while records keep coming, and the status bar is left alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <mutex>

#include "CGoToTimeDlg.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CommandsFixture.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "FramesTableModel.h"

namespace korvane {
namespace {

constexpr int kGoToTime = 32793;
constexpr int kExpertMode = 32775;
constexpr int kFramesMode = 32798;

class GoToTime : public Commands {
  protected:
    GoToTime() {
        app.Document().counterFrequency = 1'000'000;  // microseconds
        frame.resize(1000, 600);
        frame.show();
        frame.Action(kExpertMode)->trigger();
    }
    ~GoToTime() override { app.OnClosePorts(); }
    // A Modbus request each second from second 1 on: a row, and a frame, each.
    void Arrive(int count) {
        for (int i = 0; i < count; ++i) {
            micros_ += 1'000'000;
            app.Document().AddCapturedRecord(
                test::MakeRecord(1, event::kRxChar, test::Hex("01 03 00 00 00 02 C4 0B"), micros_));
        }
    }
    [[nodiscard]] bool Taken() {
        const std::lock_guard lock(app.Document().documentLock);
        return app.Document().transientRecords.empty() && !frame.List().Rows().IsReplaying();
    }
    // Runs Go to Time with `inside` while its dialog is open; the dialog is closed after it.
    void WithDialog(const std::function<void(CGoToTimeDlg&)>& inside) {
        bool ran = false;
        QTimer::singleShot(0, &frame, [&] {
            auto* dialog = frame.findChild<CGoToTimeDlg*>();
            ASSERT_NE(dialog, nullptr);
            ran = true;
            inside(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        frame.Action(kGoToTime)->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(frame.findChild<CGoToTimeDlg*>(), nullptr);  // gone with its run
    }
    static void Enter(CGoToTimeDlg& dialog, const QString& text) {
        dialog.edit->setText(text);
        dialog.accept();
    }

    CMainFrame frame{app};
    std::int64_t micros_ = 0;
};

TEST_F(GoToTime, WhatCannotBeGoneToIsSaidInTheDialogWhichStaysOpen) {
    Arrive(20);
    frame.List().Rows().OnUpdate();
    frame.List().Rows().FinishReplay();
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"twelve",
         "Not a time: give seconds since the first record (12.5), a date and time of day "
         "(2026-12-16 17:59:36.5) or a time of day (17:59:36)"},
        {"99", "No row shown is at or after that time"},
        {"2099-01-01 00:00:00", "No row shown is at or after that time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WithDialog([&](CGoToTimeDlg& dialog) {
            Enter(dialog, c.text);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.problem->isVisible());
            EXPECT_EQ(dialog.problem->text(), c.problem);
            EXPECT_EQ(frame.MessageText(), "Ready");
            // Every line of the wrapped reason is in view.
            QApplication::processEvents();
            EXPECT_GE(dialog.problem->height(),
                      dialog.problem->heightForWidth(dialog.problem->width()));
            // The reason goes once the user changes the text.
            QTest::keyClick(dialog.edit, Qt::Key_Backspace);
            EXPECT_FALSE(dialog.problem->isVisible());
        });
    }
    // A time that is there closes the dialog and goes to its row; the text is offered next time.
    WithDialog([&](CGoToTimeDlg& dialog) {
        Enter(dialog, "4.5");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(frame.List().currentIndex().row(), 5);  // 5 s after the first
    WithDialog([](CGoToTimeDlg& dialog) { EXPECT_EQ(dialog.Text(), "4.5"); });
}

TEST_F(GoToTime, TheReasonStaysReadableWhileRecordsCome) {
    ASSERT_TRUE(app.OnOpenPorts());
    Arrive(5);
    ASSERT_TRUE(WaitFor([&] { return Taken(); }));
    WithDialog([&](CGoToTimeDlg& dialog) {
        Enter(dialog, "1e9");
        const QString reason = "No row shown is at or after that time";
        EXPECT_EQ(dialog.problem->text(), reason);
        // Several refreshes of the list later.
        const std::size_t rows = frame.List().Rows().RowCount();
        for (int i = 0; i < 5; ++i) {
            Arrive(10);
            ASSERT_TRUE(WaitFor([&] { return Taken(); }));
        }
        EXPECT_EQ(frame.List().Rows().RowCount(), rows + 50);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.problem->text(), reason);
        EXPECT_FALSE(frame.MessageText().contains(reason));
    });
}

TEST_F(GoToTime, TheFramesViewTakesSecondsAndSaysWhyNotInTheDialog) {
    Arrive(20);
    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    ASSERT_EQ(frame.Frames().Model().rowCount(), 20);
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"twelve", "Not a number of seconds: give seconds since the capture's first record (12.5)"},
        {"99", "No row shown is at or after that time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WithDialog([&](CGoToTimeDlg& dialog) {
            Enter(dialog, c.text);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.problem->text(), c.problem);
            EXPECT_EQ(frame.MessageText(), "Ready");
        });
    }
    WithDialog([&](CGoToTimeDlg& dialog) {
        Enter(dialog, " 9.5 ");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(frame.Frames().currentIndex().row(), 10);  // 10 s after the first
}

}  // namespace
}  // namespace korvane
