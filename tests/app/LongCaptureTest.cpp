// A capture far beyond what the window holds in memory: its records and rows paged to a file of
// the state folder (a budget of 8 MB), the list a window of 1,000 rows. Scrolled, gone to, found
// and saved, every record is as it was captured, and anonymous memory does not grow with it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <cstdio>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "BlockPager.h"
#include "CKorvaneApp.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "CommBits.h"
#include "FileImage.h"
#include "FindBar.h"
#include "RecordedSoFar.h"
#include "RowCells.h"
#include "Sanitized.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::kSanitized;

constexpr int kRecords = 400'000;
constexpr int kNextMark = 32812;

// "rec 000042": the bytes of record 42.
std::string TextOf(int record) {
    char text[16];
    std::snprintf(text, sizeof text, "rec %06d", record);
    return text;
}

// This process's resident memory that belongs to no file, in bytes.
long AnonymousBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::stol(line.substr(8)) * 1024;
        }
    }
    return 0;
}

class LongCapture : public testing::Test {
  protected:
    LongCapture() {
        app.recordingDirectory = scratch.path() / "state";
        app.memoryMegabytes = 8;
        paging = app.PageRecordsToDisk();
        frame.List().Model().SetWindowRows(1000);
        frame.resize(1000, 600);
        frame.show();
        frame.List().Rows().OnExpertMode();
        app.Document().counterFrequency = 1'000'000;  // microseconds
    }
    ~LongCapture() override { BlockPager::Stop(); }

    [[nodiscard]] std::string TopText() {
        CListViewEx& list = frame.List();
        return list.model()->index(list.rowAt(0), rowCells::kText).data().toString().toStdString();
    }

    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
    test::TempDir scratch;
    std::optional<std::string> paging;
};

TEST_F(LongCapture, ACaptureBeyondTheBudgetIsScrolledFoundAndSavedWhole) {
    ASSERT_FALSE(paging.has_value()) << *paging;
    const long before = AnonymousBytes();
    for (int i = 0; i < kRecords; ++i) {
        // A millisecond apart, the ports taking turns.
        app.Document().AddCapturedRecord(test::MakeRecord(
            1 + i % 2, event::kRxChar, test::Bytes(TextOf(i)), std::int64_t{1000} * i));
    }
    CKorvaneView& rows = frame.List().Rows();
    rows.RebuildDisplay();
    rows.FinishReplay();
    QApplication::processEvents();
    ASSERT_EQ(rows.RowCount(), static_cast<std::size_t>(kRecords));
    // Held whole, 400,000 records and rows cost about 17 MB; paged, the process's own memory
    // hardly grows. (A sanitizer's own memory grows with every record made and freed.)
    if (!kSanitized) {
        EXPECT_LT(AnonymousBytes() - before, 6L * 1024 * 1024);
    }
    EXPECT_GT(BlockPager::Current()->PagedBytes(), 16u * 1024 * 1024);

    frame.List().ListScrollBar()->setValue(123'456);  // the bar dragged far from the window
    EXPECT_EQ(TopText(), "rec 123456");
    EXPECT_TRUE(frame.GoToTime("300").isEmpty());
    EXPECT_EQ(frame.List().CurrentRow(), std::optional<std::size_t>(300'000));
    EXPECT_EQ(TopText(), "rec 300000");

    // Find from there goes round to the one record that holds the text.
    frame.Finder().Open();
    frame.Finder().TextField()->setText("rec 000042");
    frame.Finder().FindNext();
    while (frame.Finder().IsSearching()) {
        QApplication::processEvents();
    }
    EXPECT_EQ(frame.List().CurrentRow(), std::optional<std::size_t>(42));

    // A mark far beyond the list's window: Next Mark goes there, and its row shows it.
    app.Document().Mark(350'000, "parity error on COM1");
    frame.Action(kNextMark)->trigger();
    EXPECT_EQ(frame.List().CurrentRow(), std::optional<std::size_t>(350'000));
    EXPECT_EQ(frame.List().GetRowBackColour(frame.List().currentIndex().row()),
              QColor::fromRgb(CaptureListView::kMarkedBackground));

    const std::filesystem::path saved = scratch.path() / "long.kov";
    ASSERT_TRUE(app.SaveDocument(QString::fromStdString(saved.string())));
    std::string expected;
    for (int i = 0; i < kRecords; ++i) {
        expected += TextOf(i);
    }
    std::size_t records = 0;
    EXPECT_EQ(test::BytesOfCapture(saved, &records), expected);
    EXPECT_EQ(records, static_cast<std::size_t>(kRecords));
}

}  // namespace
}  // namespace korvane
