/*
 * Checks how the view turns records into rows in its expert, ASCII and binary modes: which records
 * get a row, when bytes join the row before, and where joined bytes are cut again. Most tests pass
 * records straight to the view and compare the row lengths that result. Because those records
 * never enter the document, a mode switch, which rebuilds from the document, leaves the display
 * empty and gives the next case a fresh start.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordingListControl.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::MakeRecord;
using test::RecordBytes;

// The bytes run through 26 letters and start over, so they hold no line end and only the bloc
// length can cut them.
std::vector<std::uint8_t> Letters(std::size_t count, char first = 'a') {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i % 26);
    }
    return bytes;
}

class RowModel : public testing::Test {
  protected:
    RowModel() { view.SetTimeBudget(std::chrono::microseconds(0)); }

    // Calls the mode's command even when that mode is already active, so each call clears and
    // rebuilds the display.
    void Mode(CKorvaneView::DisplayMode mode) {
        if (mode == CKorvaneView::kExpert) {
            view.OnExpertMode();
        } else if (mode == CKorvaneView::kAscii) {
            view.OnAsciiMode();
        } else {
            view.OnBinaryMode();
        }
    }
    // Bypasses the document, so a record added here is lost to the view at the next rebuild.
    void Add(std::int32_t port, std::uint32_t events, const std::vector<std::uint8_t>& bytes = {}) {
        view.AddRecord(MakeRecord(port, events, bytes));
    }
    std::vector<std::size_t> Lengths() const {
        std::vector<std::size_t> lengths;
        for (std::size_t i = 0; i < view.RowCount(); ++i) {
            lengths.push_back(view.RowAt(i).length);
        }
        return lengths;
    }

    // The order matters: doc is built on the lock and view on doc and control, so view must come
    // last and is destroyed first.
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    test::RecordingListControl control;
    CKorvaneView view{doc, control};
};

TEST_F(RowModel, ModesSetTheirFourMembersAndAlwaysRebuild) {
    // Binary stands twice in a row to show that choosing the current mode again still clears the
    // display once more.
    struct {
        CKorvaneView::DisplayMode mode;
        bool merge, split, clear;
    } cases[] = {{CKorvaneView::kExpert, false, false, false},
                 {CKorvaneView::kAscii, true, true, true},
                 {CKorvaneView::kBinary, true, false, true},
                 {CKorvaneView::kBinary, true, false, true}};
    EXPECT_EQ(view.displayMode(), CKorvaneView::kAscii);  // every run starts in ASCII mode
    EXPECT_EQ(view.asciiBlocLength(), 48);
    EXPECT_EQ(view.binaryBlocLength(), 16);
    for (const auto& c : cases) {
        Add(1, event::kRxChar, Bytes("x"));
        const int clears = control.deleteAllCalls;
        Mode(c.mode);
        EXPECT_EQ(view.displayMode(), c.mode);
        EXPECT_EQ(view.mergeData(), c.merge);
        EXPECT_EQ(view.splitLines(), c.split);
        EXPECT_EQ(view.clearOnError(), c.clear);
        EXPECT_EQ(control.deleteAllCalls, clears + 1);
        EXPECT_EQ(view.RowCount(), 0u);
    }
}

TEST_F(RowModel, BinaryJoinsThenCutsIntoBlocs) {
    Mode(CKorvaneView::kBinary);
    Add(1, event::kRxChar, Letters(100));  // the first row is neither joined nor cut
    EXPECT_EQ(Lengths(), (std::vector<std::size_t>{100}));
    // The new bytes join the 100 already there, and the 110 are cut as 6 x 16 + 14. The rows split
    // off carry the warning "SBB"; the first keeps its own.
    Add(1, event::kRxChar, Letters(10));
    EXPECT_EQ(Lengths(), (std::vector<std::size_t>{16, 16, 16, 16, 16, 16, 14}));
    EXPECT_EQ(view.RowAt(0).warning, "");
    for (std::size_t i = 1; i < view.RowCount(); ++i) {
        EXPECT_EQ(view.RowAt(i).warning, "SBB");
    }
    EXPECT_EQ(control.itemCount, 7u);
}

TEST_F(RowModel, BinaryJoinsOnlyTheSamePort) {
    Mode(CKorvaneView::kBinary);
    Add(1, event::kRxChar, Letters(10));
    Add(1, event::kRxChar, Letters(10));
    EXPECT_EQ(Lengths(), (std::vector<std::size_t>{16, 4}));
    EXPECT_EQ(view.RowAt(1).warning, "SBB");
    // Port 2 gets its own row although the row before has only 4 of its 16 bytes filled.
    Add(2, event::kRxChar, Letters(10));
    EXPECT_EQ(Lengths(), (std::vector<std::size_t>{16, 4, 10}));
}

TEST_F(RowModel, AsciiCutsAfterLineEnds) {
    Add(1, event::kRxChar, Bytes("AB"));
    // The joined bytes are "AB\r\n\r\nCD". Each line end stays with the line it closes, so the
    // empty line becomes a row of just "\r\n". The extra event flag does not prevent the join.
    Add(1, event::kRxChar | event::kRxFlag, Bytes("\r\n\r\nCD"));
    ASSERT_EQ(view.RowCount(), 3u);
    EXPECT_EQ(RecordBytes(view.RowAt(0)), Bytes("AB\r\n"));
    EXPECT_EQ(RecordBytes(view.RowAt(1)), Bytes("\r\n"));
    EXPECT_EQ(RecordBytes(view.RowAt(2)), Bytes("CD"));
}

TEST_F(RowModel, AsciiCutsOnlyTheLastLineAtTheBlocLength) {
    // In the second case the only line end closes the data, so its line is still the last one and
    // its 100 bytes are cut at 48. In the third, the 62 bytes up to the line end are not the last
    // line and stay whole, though longer than 48.
    struct {
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> rows;
    } cases[] = {
        {Letters(100), {48, 48, 4}},
        {[] {
             auto b = Letters(98);
             b.push_back('\r');
             b.push_back('\n');
             return b;
         }(),
         {48, 48, 4}},
        {[] {
             auto b = Letters(60);
             b.push_back('\r');
             b.push_back('\n');
             auto t = Letters(10);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }(),
         {62, 10}},
    };
    for (const auto& c : cases) {
        view.ClearDisplay(true);
        Add(2, event::kRxChar, Bytes("x"));  // the display is not empty; COM2 is not joined
        Add(1, event::kRxChar, c.bytes);
        std::vector<std::size_t> rows = Lengths();
        // Drops the COM2 row, which is there because a record added to an empty display would be
        // left uncut.
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(RowModel, BlocLengthOfZeroOrBelowNeverCuts) {
    for (const std::int32_t length : {0, -1, -48}) {
        view.SetAsciiBlocLength(length);
        view.ClearDisplay(true);
        Add(2, event::kRxChar, Bytes("x"));
        Add(1, event::kRxChar, Letters(100));
        EXPECT_EQ(Lengths(), (std::vector<std::size_t>{1, 100})) << length;
    }
}

TEST_F(RowModel, WhichRecordsBecomeRowsByMode) {
    // Expert mode gives every record here a row. The other two ignore the modem change and the
    // error without data, but an error that comes with the character event empties the display,
    // and that record leaves no row itself.
    struct {
        CKorvaneView::DisplayMode mode;
        std::size_t rowsAfterModemChange;
        std::size_t rowsAfterLineErrorAlone;
        std::size_t rowsAfterDataWithError;
    } cases[] = {{CKorvaneView::kExpert, 2, 3, 4},
                 {CKorvaneView::kAscii, 1, 1, 0},
                 {CKorvaneView::kBinary, 1, 1, 0}};
    for (const auto& c : cases) {
        Mode(c.mode);
        Add(1, event::kRxChar, Bytes("A"));
        Add(1, event::kDsr);
        EXPECT_EQ(view.RowCount(), c.rowsAfterModemChange);
        Add(1, event::kErr);
        EXPECT_EQ(view.RowCount(), c.rowsAfterLineErrorAlone);
        Add(1, event::kRxChar | event::kErr);
        EXPECT_EQ(view.RowCount(), c.rowsAfterDataWithError);
    }
}

TEST_F(RowModel, CharacterRecordWithoutBytesIsARowOrAddsOnlyItsWarning) {
    Mode(CKorvaneView::kBinary);
    auto empty = MakeRecord(1, event::kRxChar);
    empty->warning = "w1";
    view.AddRecord(std::move(empty));
    EXPECT_EQ(view.RowCount(), 1u);
    EXPECT_EQ(view.CellText(0, 4), "");
    EXPECT_EQ(view.CellText(0, 5), "");
    auto joined = MakeRecord(1, event::kRxChar);
    joined->warning = "w2";
    // The result is true although no row is added: the record joins row 0, where its warning is
    // appended to the one already there.
    EXPECT_TRUE(view.AddRecord(std::move(joined)));
    EXPECT_EQ(view.RowCount(), 1u);
    EXPECT_EQ(view.RowAt(0).warning, "w1w2");
}

TEST_F(RowModel, CellTextsColoursAndTimes) {
    doc.counterFrequency = 1000;
    // This record sets time zero at tick 5000, so tick 6500 at 1000 ticks a second shows as 1.5.
    // The mode switch queues it for replay, but no timer tick follows, so rows 0 and 1 are the two
    // records added directly and row 2 does not exist.
    doc.AddCapturedRecord(MakeRecord(1, event::kRxChar, {}, 5000));
    view.OnExpertMode();
    view.AddRecord(MakeRecord(1, event::kRxChar, Bytes("Hi"), 5000));
    view.AddRecord(MakeRecord(2, event::kCts, {}, 6500));
    EXPECT_EQ(view.CellText(0, 0), "1");
    EXPECT_EQ(view.CellText(0, 4), "48 69 ");
    EXPECT_EQ(view.CellText(0, 5), "Hi");
    EXPECT_EQ(view.CellText(0, 7), " 0.000000000");
    EXPECT_EQ(view.CellText(1, 7), " 1.500000000");
    EXPECT_EQ(view.CellText(1, 1), " (0008)  EV_CTS |");
    EXPECT_EQ(view.GetRowTextColour(0), (Rgb{0, 128, 128}));
    EXPECT_EQ(view.GetRowTextColour(1), (Rgb{128, 128, 0}));
    EXPECT_THROW((void)view.RowAt(2), std::out_of_range);
}

}  // namespace
}  // namespace korvane
