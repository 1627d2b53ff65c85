// The frames view in the main window: the Frames mode shows one row per frame of a Modbus
// exchange, faults stand out, Copy and the settings work on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>

#include "AppTestSupport.h"
#include "CFramesDlg.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "CustomFraming.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "FrameProfile.h"
#include "FrameRows.h"
#include "FramesFilterBar.h"
#include "FramesListView.h"
#include "FramesTableModel.h"
#include "StatisticsWindow.h"
#include "TestRecords.h"

namespace korvane {
namespace {

constexpr int kFramesMode = 32798;
constexpr int kAsciiMode = 32776;
constexpr int kExpertMode = 32775;
constexpr int kCopy = 57634;
constexpr int kFilterBar = 32797;
constexpr int kFindNext = 32791;
constexpr int kFindPrevious = 32792;
constexpr int kPrint = 57607;
constexpr int kPrintPreview = 57609;
constexpr int kFollowNewRows = 32810;
constexpr int kStatistics = 32800;

// 10000 bit/s, 8N1: a character takes exactly 1 ms.
const LineSettings kLine{10000, 8, 0, 0};

// Each test gets an app and a main window of its own over an in-memory profile. Records go into
// the document with Capture, and the views are then brought up to date by the test itself: Refresh
// for the frames, OnUpdate or FinishReplay for the capture list.
class FramesViewTest : public testing::Test {
  protected:
    FramesViewTest() {
        frame.resize(1200, 500);
        // Both channels get the same line, so the 1 ms character time behind the expected Response
        // values holds for requests and answers alike.
        for (int channel = 0; channel < 2; ++channel) {
            app.Core().SetLineSettings(channel, kLine);
        }
        emit app.StatesChanged();  // the frames view takes the channels' settings
        app.Document().counterFrequency = 1'000'000;  // microseconds
    }
    // `micros` is the time of the record's last character: the frames view works back from it, one
    // character time per byte, to where the frame began.
    void Capture(std::int32_t port, std::int64_t micros, const char* hex) {
        app.Document().AddCapturedRecord(
            test::MakeRecord(port, event::kRxChar, test::Hex(hex), micros));
    }
    // Gives five frames, rows 0 to 4: request, answer, unanswered request, request, exception.
    // Rows 2 and 4 are the faults, and row 2 is the one frame for unit 2. The tests below count on
    // this order.
    void CaptureExchange() {
        Capture(1, 100'000, "01 03 00 00 00 02 C4 0B");     // COM1, the master, asks unit 1
        Capture(2, 120'000, "01 03 04 00 01 00 02 2A 32");  // which answers
        Capture(1, 300'000, "02 03 00 00 00 01 84 39");     // unit 2 never answers
        Capture(1, 2'000'000, "01 03 00 10 00 01 85 CF");
        Capture(2, 2'020'000, "01 83 02 C0 F1");  // an exception
    }
    // `row` counts the rows the model shows now, so with a filter set row 0 is the first frame
    // that passes it, not the first one captured.
    QString Cell(int row, int column) {
        return frame.Frames().Model().index(row, column).data().toString();
    }

    // The order matters: the app is built from the profile and the prompts, and the window from
    // the app. They are destroyed in reverse, the window first.
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
};

TEST_F(FramesViewTest, TheFramesModeShowsEachFrameAndFaultsStandOut) {
    CaptureExchange();
    frame.show();
    frame.Action(kFramesMode)->trigger();
    EXPECT_TRUE(frame.ShowsFrames());
    EXPECT_TRUE(frame.Action(kFramesMode)->isChecked());
    EXPECT_FALSE(frame.Action(kAsciiMode)->isChecked());
    EXPECT_TRUE(frame.Frames().isVisible());
    EXPECT_FALSE(frame.List().isVisible());
    // Refresh returns true while it has more to do, so the loop runs until the rows are complete.
    // Counting them earlier could see only some of the frames.
    while (frame.Frames().Refresh()) {
    }
    ASSERT_EQ(frame.Frames().Model().rowCount(), 5);
    const char* headings[] = {"Port",  "Time",    "Silence", "Length",
                              "Bytes", "Summary", "Status",  "Response"};
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(frame.Frames().Model().headerData(column, Qt::Horizontal, Qt::DisplayRole),
                  headings[column]);
    }
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 5), "Read Holding Registers unit 1, 0x0000 x 2");
    // The answer's 9 characters end at 120 ms, so its first one ended 8 ms earlier, at 112 ms. The
    // request ended at 100 ms, which leaves 12 ms.
    EXPECT_EQ(Cell(0, 7), "12.000");
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(Cell(1, 5), "unit 1: 0x0001, 0x0002");
    EXPECT_EQ(Cell(2, 6), "no response");
    // The fault stands on the answer's row, not on the request in row 3. Its Response follows the
    // same sum with 5 characters: 2020 - 4 - 2000 = 16 ms.
    EXPECT_EQ(Cell(4, 6), "exception");
    EXPECT_EQ(Cell(4, 7), "16.000");

    // The rows of a fault are drawn in dark red on pink; the others as the list draws rows.
    frame.Frames().clearSelection();
    // Taken after the selection is cleared, as a selected row would be painted in the highlight
    // colour. visualRect gives viewport coordinates, so at a device pixel ratio of 1 they serve as
    // pixels of this image.
    const QImage shot = frame.Frames().viewport()->grab().toImage();
    auto background = [&](int row) {
        const QRect cell = frame.Frames().visualRect(frame.Frames().Model().index(row, 3));
        return shot.pixelColor(cell.right() - 2, cell.center().y());
    };
    EXPECT_EQ(background(2), QColor(255, 224, 224));
    EXPECT_EQ(background(4), QColor(255, 224, 224));
    EXPECT_EQ(background(0), frame.Frames().palette().color(QPalette::Base));
    // The text colour is asked of the view rather than read from the image, where smoothed glyph
    // edges blend it with the background.
    EXPECT_EQ(frame.Frames().GetRowTextColour(2), QColor(160, 0, 0));
    EXPECT_NE(frame.Frames().GetRowTextColour(1), QColor(160, 0, 0));

    // Back to a mode of the capture list.
    frame.Action(kAsciiMode)->trigger();
    EXPECT_FALSE(frame.ShowsFrames());
    EXPECT_TRUE(frame.List().isVisible());
}

// View > Follow New Rows is checked while the display shown follows new rows: the capture list and
// the frames view each uncheck it when scrolled back and stay there; checking it goes to the last
// row and follows again.
TEST_F(FramesViewTest, FollowNewRowsSaysAndSetsWhetherTheDisplayShownFollows) {
    frame.show();
    ASSERT_NE(frame.Action(kFollowNewRows), nullptr);
    QAction& follow = *frame.Action(kFollowNewRows);
    ASSERT_TRUE(follow.isCheckable());
    // Kept across all calls of `capture`, so time keeps rising and the first request of one batch
    // is also a second after the last of the batch before.
    std::int64_t micros = 0;
    // Requests to unit 1, each a frame of its own (a second of silence between).
    const auto capture = [&](int count) {
        for (int i = 0; i < count; ++i) {
            micros += 1'000'000;
            Capture(1, micros, "01 03 00 00 00 02 C4 0B");
        }
        // Brings only the display shown up to date. The other one catches up when the test
        // switches to it.
        if (frame.ShowsFrames()) {
            while (frame.Frames().Refresh()) {
            }
        } else {
            frame.List().Rows().OnUpdate();
        }
        // Lets the layout and the scroll bar's range settle before the test reads positions.
        QApplication::processEvents();
    };
    const auto atEnd = [](const CListViewEx& list) {
        return list.verticalScrollBar()->value() == list.verticalScrollBar()->maximum();
    };
    // ASCII mode joins records of one port that follow each other, which could leave these
    // requests too few rows to scroll.
    frame.Action(kExpertMode)->trigger();
    capture(100);
    frame.UpdateCommandStates();
    EXPECT_TRUE(follow.isChecked());
    EXPECT_TRUE(atEnd(frame.List()));
    // Stands for the user scrolling back. The check mark must follow at once: UpdateCommandStates
    // isn't called again.
    frame.List().verticalScrollBar()->setValue(0);
    EXPECT_FALSE(follow.isChecked());
    capture(10);
    EXPECT_EQ(frame.List().verticalScrollBar()->value(), 0);
    follow.trigger();
    EXPECT_TRUE(follow.isChecked());
    EXPECT_TRUE(atEnd(frame.List()));
    capture(10);
    EXPECT_TRUE(atEnd(frame.List()));

    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    QApplication::processEvents();
    // 100 + 10 + 10 requests captured while the list was shown, each now a frame; the two batches
    // below make it 140.
    ASSERT_EQ(frame.Frames().Model().rowCount(), 120);
    // Starts the frames view from a known state, whatever the switch of modes left.
    frame.Frames().SetFollowNewRows(true);
    EXPECT_TRUE(follow.isChecked());
    frame.Frames().verticalScrollBar()->setValue(5);
    EXPECT_FALSE(follow.isChecked());
    capture(10);
    EXPECT_EQ(frame.Frames().verticalScrollBar()->value(), 5);
    EXPECT_FALSE(follow.isChecked());
    follow.trigger();
    EXPECT_TRUE(follow.isChecked());
    EXPECT_TRUE(atEnd(frame.Frames()));
    capture(10);
    EXPECT_TRUE(atEnd(frame.Frames()));
    EXPECT_EQ(frame.Frames().Model().rowCount(), 140);
}

TEST_F(FramesViewTest, FramesThatComeLaterAppearAndCopyTakesTheSelectedRows) {
    frame.show();
    frame.Action(kFramesMode)->trigger();
    Capture(1, 100'000, "01 03 00 00 00 02 C4 0B");
    while (frame.Frames().Refresh()) {
    }
    // The capture seems complete (no port is open): the request shows, unanswered so far.
    ASSERT_EQ(frame.Frames().Model().rowCount(), 1);
    EXPECT_EQ(Cell(0, 7), "");
    Capture(2, 120'000, "01 03 04 00 01 00 02 2A 32");
    while (frame.Frames().Refresh()) {
    }
    ASSERT_EQ(frame.Frames().Model().rowCount(), 2);
    // The row was already on show with an empty Response; the answer's arrival has to change that
    // cell as well as add a row.
    EXPECT_EQ(Cell(0, 7), "12.000");

    frame.Frames().GoToRow(1, QAbstractItemView::EnsureVisible);
    // Needed after the selection changes: Copy's enabled state is brought up to date here, and
    // triggering a disabled QAction does nothing.
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.Action(kCopy)->isEnabled());
    frame.Action(kCopy)->trigger();
    // All eight columns, separated by tabs, with Silence and Status empty. The time is counted
    // from the first record: 112 ms - 100 ms = 0.012 s.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "2\t0.012000000\t\t9\t01 03 04 00 01 00 02 2A 32\tunit 1: 0x0001, 0x0002\t\t12.000"
              "\r\n");
}

TEST_F(FramesViewTest, TheFilterBarOfTheFramesViewFiltersByUnitFunctionAndStatus) {
    CaptureExchange();
    frame.show();
    ASSERT_TRUE(frame.Filters().isVisible());
    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    // The frames view has a filter bar of its own in place of the capture list's, under the
    // same View > Filter Bar.
    FramesFilterBar& bar = frame.FramesFilters();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(frame.Filters().isVisible());
    EXPECT_TRUE(frame.Action(kFilterBar)->isChecked());

    bar.StatusBox()->setCurrentText("Any fault");
    ASSERT_EQ(frame.Frames().Model().rowCount(), 2);
    EXPECT_EQ(Cell(0, 6), "no response");
    EXPECT_EQ(Cell(1, 6), "exception");
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.FilterPane()->text(), "showing 2 of 5 frames");

    bar.StatusBox()->setCurrentText("Any status");
    bar.UnitField()->setText("1");  // applies as typed, without Enter
    EXPECT_EQ(frame.Frames().Model().rowCount(), 4);
    bar.FunctionBox()->setCurrentIndex(bar.FunctionBox()->findData(16));
    EXPECT_EQ(frame.Frames().Model().rowCount(), 0);
    bar.FunctionBox()->setCurrentIndex(bar.FunctionBox()->findData(3));
    EXPECT_EQ(frame.Frames().Model().rowCount(), 4);
    bar.UnitField()->setText("300");
    EXPECT_EQ(frame.MessageText(), "Filter: a unit is a number from 0 to 255");

    frame.Action(kFilterBar)->trigger();  // hides the frames view's bar
    EXPECT_FALSE(bar.isVisible());
    frame.Action(kAsciiMode)->trigger();
    EXPECT_FALSE(frame.Filters().isVisible());  // the choice holds in the other modes
    frame.Action(kFilterBar)->trigger();
    EXPECT_TRUE(frame.Filters().isVisible());
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(FramesViewTest, FindSearchesTheFramesCellsOrBytesInTheFramesMode) {
    CaptureExchange();
    frame.show();
    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    // Runs one search to its end and returns the selected rows of the frames view, even when the
    // capture list is the one searched. A status ending in "..." means the matches are still being
    // counted. The limit on the loop turns a search that never ends into a failed check instead of
    // a hang.
    const auto find = [&](const char* text, bool hex) {
        frame.Finder().Open();
        frame.Finder().HexBox()->setChecked(hex);
        frame.Finder().TextField()->setText(text);
        frame.Action(kFindNext)->trigger();
        for (int i = 0; i < 100'000 && (frame.Finder().IsSearching() ||
                                        frame.Finder().StatusText().endsWith("..."));
             ++i) {
            QApplication::processEvents();
        }
        return frame.Frames().SelectedRows();
    };
    // Text is matched without regard to case, here against the Status cell.
    EXPECT_EQ(find("NO RESPONSE", false), (std::vector<std::size_t>{2}));
    EXPECT_EQ(frame.Finder().StatusText(), "1 of 1");
    EXPECT_EQ(find("85 CF", true), (std::vector<std::size_t>{3}));
    EXPECT_EQ(find("unit 1", false),
              (std::vector<std::size_t>{4}));  // after row 3, rows 0, 1, 3, 4
    EXPECT_EQ(frame.Finder().StatusText(), "4 of 4");
    frame.Action(kFindPrevious)->trigger();
    EXPECT_EQ(frame.Frames().SelectedRows(), (std::vector<std::size_t>{3}));
    // Text that isn't hex starts no search, so the selection stays on row 3.
    EXPECT_EQ(find("zz", true), (std::vector<std::size_t>{3}));
    EXPECT_NE(frame.Finder().StatusText(), "");  // says why the hex is wrong

    // Back in a mode of the capture list, Find searches its rows.
    frame.Action(kAsciiMode)->trigger();
    // Completes the list's rows before they are searched.
    frame.List().Rows().FinishReplay();
    (void)find("unit 1", false);
    // The words come from the Summary column, which the capture list doesn't have.
    EXPECT_EQ(frame.Finder().StatusText(), "not found");
    (void)find("01 83 02", true);
    EXPECT_EQ(frame.Finder().StatusText(), "1 of 1");
    // ASCII mode joins COM1's two requests in a row: the exception is the list's fourth row.
    EXPECT_EQ(frame.List().SelectedRows(), (std::vector<std::size_t>{3}));
}

TEST_F(FramesViewTest, PrintIsOfferedForTheFrames) {
    CaptureExchange();
    frame.show();
    frame.Action(kFramesMode)->trigger();
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Action(kPrint)->isEnabled());
    EXPECT_TRUE(frame.Action(kPrintPreview)->isEnabled());
}

TEST_F(FramesViewTest, TheSettingsComeFromTheProfile) {
    // The fixture's app was built from an empty profile, so the stored settings need a second app
    // and window, built after the entries are in place.
    test::MemoryProfile stored;
    stored.entries["Frames/Protocol"] = "nmea";
    stored.entries["Frames/Master"] = "2";
    stored.entries["Frames/Timeout"] = "300";
    CKorvaneApp other{stored, prompts};
    CMainFrame window{other};
    const FrameOptions& options = window.Frames().Rows().Options();
    EXPECT_EQ(options.protocol, FrameOptions::Protocol::Nmea);
    // Channels are stored counting from 1 and held counting from 0, so "2" becomes 1. The timeout
    // is stored in milliseconds: 300 becomes 300'000 microseconds.
    EXPECT_EQ(options.masterChannel, 1);
    EXPECT_EQ(options.timeoutMicroseconds, 300'000);
}

TEST(FramesDialog, ShowsTheOptionsAndReadsThemBack) {
    CFramesDlg dialog;
    dialog.options.protocol = FrameOptions::Protocol::Lines;
    dialog.options.masterChannel = 1;
    dialog.options.gapCharacters = 4.5;
    dialog.options.timeoutMicroseconds = 250'000;
    dialog.LoadControls();
    EXPECT_EQ(dialog.protocol->currentText(), "Text lines");
    EXPECT_EQ(dialog.master->currentText(), "Channel 2 (the higher COM number)");
    EXPECT_EQ(dialog.gap->text(), "4.5");
    EXPECT_EQ(dialog.gapUnit->currentText(), "character times");
    EXPECT_EQ(dialog.timeout->value(), 250);
    EXPECT_EQ(dialog.linkAddress->currentText(), "1 byte");

    dialog.protocol->setCurrentIndex(0);
    dialog.master->setCurrentIndex(0);
    dialog.gap->setText("2.5");
    dialog.gapUnit->setCurrentIndex(0);
    dialog.timeout->setValue(1500);
    dialog.linkAddress->setCurrentIndex(dialog.linkAddress->findText("2 bytes"));
    dialog.accept();
    EXPECT_EQ(dialog.options.linkAddressSize, 2);
    EXPECT_EQ(dialog.options.protocol, FrameOptions::Protocol::ModbusRtu);
    EXPECT_EQ(dialog.options.masterChannel, 0);
    EXPECT_EQ(dialog.options.gapMicroseconds, 2'500);
    EXPECT_FALSE(dialog.options.gapCharacters);
    EXPECT_EQ(dialog.options.timeoutMicroseconds, 1'500'000);

    dialog.gap->setText("none");  // not a number: the protocol's own gap
    dialog.accept();
    EXPECT_FALSE(dialog.options.gapMicroseconds || dialog.options.gapCharacters);
}

// Every protocol of the frames box is a choice, and the one chosen is the one read back.
TEST(FramesDialog, OffersEveryProtocol) {
    CFramesDlg dialog;
    const std::pair<const char*, FrameOptions::Protocol> choices[] = {
        {"Modbus RTU", FrameOptions::Protocol::ModbusRtu},
        {"Modbus ASCII", FrameOptions::Protocol::ModbusAscii},
        {"DNP3", FrameOptions::Protocol::Dnp3},
        {"IEC 60870-5-101", FrameOptions::Protocol::Iec101},
        {"IEC 60870-5-103", FrameOptions::Protocol::Iec103},
        {"BACnet MS/TP", FrameOptions::Protocol::Mstp},
        {"NMEA 0183", FrameOptions::Protocol::Nmea},
        {"Text lines", FrameOptions::Protocol::Lines},
        {"Silence only", FrameOptions::Protocol::Silence},
        {"Custom", FrameOptions::Protocol::Custom},
    };
    dialog.options.customText = "stuffing slip";  // what Custom needs
    ASSERT_EQ(dialog.protocol->count(), static_cast<int>(std::size(choices)));
    for (const auto& [text, protocol] : choices) {
        dialog.options.protocol = protocol;
        dialog.LoadControls();
        EXPECT_EQ(dialog.protocol->currentText(), text);
        dialog.options.protocol = FrameOptions::Protocol::Silence;
        dialog.protocol->setCurrentIndex(dialog.protocol->findText(text));
        dialog.accept();
        EXPECT_EQ(dialog.options.protocol, protocol) << text;
    }
}

// The custom protocol takes its framing's description from the dialog's text box: a wrong one
// keeps the dialog open with its problem named; a sound one is kept in the profile and read back.
TEST_F(FramesViewTest, TheCustomFramingIsDescribedInTheDialogAndKeptInTheProfile) {
    CFramesDlg dialog;
    dialog.LoadControls();
    dialog.protocol->setCurrentIndex(dialog.protocol->findText("Custom"));
    dialog.description->setPlainText("stuffing slip\ncheck CRC-99");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.options.protocol, FrameOptions::Protocol::ModbusRtu);
    EXPECT_TRUE(
        dialog.problem->text().startsWith("Custom framing: line 2: check: unknown check "
                                          "'CRC-99' ("))
        << dialog.problem->text().toStdString();
    dialog.description->setPlainText("stuffing slip\ncheck sum-8");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.problem->text(), "");
    EXPECT_EQ(dialog.options.protocol, FrameOptions::Protocol::Custom);
    ASSERT_TRUE(dialog.options.custom);
    EXPECT_EQ(dialog.options.custom->stuffing, Stuffing::Slip);

    test::MemoryProfile stored;
    frameProfile::Write(stored, dialog.options);
    EXPECT_EQ(stored.entries["Frames/Protocol"], "custom");
    EXPECT_EQ(stored.entries["Frames/CustomFraming"], "stuffing slip\ncheck sum-8");
    const FrameOptions read = frameProfile::Read(stored);
    EXPECT_EQ(read.protocol, FrameOptions::Protocol::Custom);
    ASSERT_TRUE(read.custom);
    EXPECT_EQ(read.customText, "stuffing slip\ncheck sum-8");
    // A description edited wrong by hand leaves the protocol the default one.
    stored.entries["Frames/CustomFraming"] = "stuffing none";
    EXPECT_EQ(frameProfile::Read(stored).protocol, FrameOptions::Protocol::ModbusRtu);
}

// View > Statistics shows the table kovtool stats prints, the response times' percentiles
// under it.
TEST_F(FramesViewTest, StatisticsShowTheResponseTimesPercentiles) {
    CaptureExchange();
    frame.show();
    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    frame.Action(kStatistics)->trigger();
    ASSERT_NE(frame.Statistics(), nullptr);
    const QString shown = frame.Statistics()->Table().toPlainText();
    // The percentiles follow the table, for the one function that was answered.
    const qsizetype heading = shown.indexOf("Response p50 ms");
    ASSERT_GT(heading, 0) << shown.toStdString();
    const QString ranks = shown.mid(heading);
    EXPECT_EQ(ranks.count("Read Holding Registers"), 1) << shown.toStdString();
}

// More frames than the model's window: the window follows the newest frame, a frame gone to far
// back shows its own cells, and a faulty frame is coloured where it is in the whole list.
TEST_F(FramesViewTest, AWindowOfFramesShowsEachFrameWhereverTheListGoes) {
    frame.Frames().Model().SetWindowRows(40);
    frame.show();
    frame.Action(kFramesMode)->trigger();
    // 150 exchanges of unit 1 a second apart, unit 2 never answering in exchange 120.
    for (int i = 0; i < 150; ++i) {
        const std::int64_t second = 1'000'000 * static_cast<std::int64_t>(i);
        if (i == 120) {
            Capture(1, second, "02 03 00 00 00 01 84 39");
            continue;
        }
        Capture(1, second, "01 03 00 00 00 02 C4 0B");
        Capture(2, second + 20'000, "01 03 04 00 01 00 02 2A 32");
    }
    while (frame.Frames().Refresh()) {
    }
    QApplication::processEvents();
    ASSERT_EQ(frame.Frames().ListRowCount(), 299u);
    EXPECT_LE(frame.Frames().Model().rowCount(), 40);
    frame.Frames().SetFollowNewRows(true);
    const QScrollBar& bar = *frame.Frames().ListScrollBar();
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_GT(bar.maximum(), 250);
    const int bottom = frame.Frames().rowAt(frame.Frames().viewport()->height() - 1);
    EXPECT_EQ(frame.Frames().RowOffset() + static_cast<std::size_t>(bottom), 298u);

    frame.Frames().GoToRow(3, QAbstractItemView::PositionAtTop);  // the second exchange's answer
    const int row = frame.Frames().currentIndex().row();
    EXPECT_EQ(frame.Frames().RowOffset() + static_cast<std::size_t>(row), 3u);
    EXPECT_EQ(Cell(row, 0), "2");
    EXPECT_EQ(Cell(row, 1), "1.012000000");  // read at 1.020 s, its 9 bytes at 1 ms each

    frame.Frames().GoToRow(240, QAbstractItemView::PositionAtTop);  // unit 2, unanswered
    const int bad = frame.Frames().currentIndex().row();
    EXPECT_EQ(frame.Frames().RowOffset() + static_cast<std::size_t>(bad), 240u);
    EXPECT_EQ(frame.Frames().GetRowTextColour(bad), QColor(160, 0, 0));
    EXPECT_NE(frame.Frames().GetRowTextColour(bad + 1), QColor(160, 0, 0));
}

}  // namespace
}  // namespace korvane
