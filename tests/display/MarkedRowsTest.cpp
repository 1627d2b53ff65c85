#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordingListControl.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using Span = std::pair<std::uint64_t, std::uint64_t>;
using Rows = std::vector<std::optional<std::size_t>>;

class MarkedRows : public testing::Test {
  protected:
    MarkedRows() { view.SetTimeBudget(std::chrono::microseconds(0)); }

    // A record captured at `ticks`, taken by the display at once.
    void Capture(std::int32_t port, const std::string& text, std::int64_t ticks,
                 std::uint32_t errors = 0) {
        auto record = test::MakeRecord(port, event::kRxChar | (errors != 0 ? event::kErr : 0),
                                       test::Bytes(text), ticks);
        record->errorMask = errors;
        doc.AddCapturedRecord(std::move(record));
        view.OnUpdate();
    }
    std::vector<Span> Spans() const {
        std::vector<Span> spans;
        for (std::size_t row = 0; row < view.RowCount(); ++row) {
            const auto span = view.RecordsOfRow(row);
            spans.emplace_back(span.begin, span.end);
        }
        return spans;
    }
    Rows RowsOf(std::uint64_t records) const {
        Rows rows;
        for (std::uint64_t number = 0; number < records; ++number) {
            rows.push_back(view.RowOfRecord(number));
        }
        return rows;
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    test::RecordingListControl control;
    CKorvaneView view{doc, control};
};

// "one\r\ntw", "o\r\n", "three": in ASCII mode three lines, one record each (the first line's
// tail goes with the second record's row); in binary mode one row of all three.
TEST_F(MarkedRows, EachRowHoldsTheRecordsThatBeginInIt) {
    Capture(1, "one\r\ntw", 1000);
    Capture(1, "o\r\n", 2000);
    Capture(1, "three", 3000);
    struct Case {
        CKorvaneView::DisplayMode mode;
        std::vector<Span> spans;
        Rows rows;  // of records 0 to 3
    };
    for (const Case& c : {Case{CKorvaneView::kAscii, {{0, 1}, {1, 2}, {2, 3}}, {0, 1, 2, {}}},
                          Case{CKorvaneView::kBinary, {{0, 3}}, {0, 0, 0, {}}},
                          Case{CKorvaneView::kExpert, {{0, 1}, {1, 2}, {2, 3}}, {0, 1, 2, {}}}}) {
        view.SetModeByName(c.mode == CKorvaneView::kAscii    ? "ascii"
                           : c.mode == CKorvaneView::kBinary ? "binary"
                                                             : "expert");
        view.FinishReplay();
        EXPECT_EQ(Spans(), c.spans) << c.mode;
        EXPECT_EQ(RowsOf(4), c.rows) << c.mode;
    }
}

// A record cut into several rows is held by each of them; going to it goes to the first.
TEST_F(MarkedRows, ARecordCutIntoPiecesIsHeldByItsLastPiece) {
    view.OnBinaryMode();
    Capture(2, "x", 500);
    Capture(1, "0123456789abcdefghijklmnopqrstuvwxyz", 1000);  // 36 bytes: rows of 16, 16, 4
    Capture(2, "y", 2000);
    EXPECT_EQ(Spans(), (std::vector<Span>{{0, 1}, {1, 2}, {1, 2}, {1, 2}, {2, 3}}));
    EXPECT_EQ(RowsOf(3), (Rows{0, 1, 4}));
    EXPECT_TRUE(view.ToggleMark(1));
    EXPECT_TRUE(doc.marks.Contains(1));
    EXPECT_EQ((std::vector<bool>{view.IsRowMarked(0), view.IsRowMarked(1), view.IsRowMarked(2),
                                 view.IsRowMarked(3), view.IsRowMarked(4)}),
              (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(view.NextMarkedRow(0), 1u);
    EXPECT_EQ(view.NextMarkedRow(1), std::nullopt);
    EXPECT_EQ(view.PreviousMarkedRow(4), 1u);
}

// A record joined onto a row that is then cut is held by the pieces after the cut (as kovtool
// dump shows it).
TEST_F(MarkedRows, ARecordJoinedOntoARowThatIsCutIsHeldByThePiecesAfterTheCut) {
    view.OnBinaryMode();
    Capture(1, "ab", 1000);
    Capture(1, "0123456789abcdefghij", 2000);
    Capture(2, "ABCDEFGHIJKLMNOPQRST", 3000);
    EXPECT_EQ(Spans(), (std::vector<Span>{{0, 1}, {1, 2}, {2, 3}, {2, 3}}));
    doc.Mark(1);
    doc.Mark(2);
    EXPECT_EQ((std::vector<bool>{view.IsRowMarked(0), view.IsRowMarked(1), view.IsRowMarked(2),
                                 view.IsRowMarked(3)}),
              (std::vector<bool>{false, true, true, true}));
}

TEST_F(MarkedRows, NextAndPreviousGoThroughTheMarksWithoutWrapping) {
    view.OnExpertMode();
    for (int i = 0; i < 6; ++i) {
        Capture(1, "x", 1000 * (i + 1));
    }
    doc.Mark(1, "first");
    doc.Mark(4);
    struct Case {
        std::optional<std::size_t> from;
        std::optional<std::size_t> next;
        std::optional<std::size_t> previous;
    };
    for (const Case& c :
         {Case{std::nullopt, 1, 4}, Case{0, 1, std::nullopt}, Case{1, 4, std::nullopt},
          Case{2, 4, 1}, Case{4, std::nullopt, 1}, Case{5, std::nullopt, 4}}) {
        const std::string from = c.from ? std::to_string(*c.from) : "none";
        EXPECT_EQ(view.NextMarkedRow(c.from), c.next) << "from " << from;
        EXPECT_EQ(view.PreviousMarkedRow(c.from), c.previous) << "from " << from;
    }
    // Toggled on a row: its record is marked; toggled again: no mark.
    EXPECT_TRUE(view.ToggleMark(2));
    EXPECT_TRUE(doc.marks.Contains(2));
    EXPECT_EQ(doc.marks.TextOf(2)->size(), 0u);
    EXPECT_EQ(view.NextMarkedRow(1), 2u);
    EXPECT_FALSE(view.ToggleMark(2));
    EXPECT_FALSE(doc.marks.Contains(2));
    EXPECT_EQ(view.NextMarkedRow(1), 4u);
}

// Marks belong to records: a filter, a mode switch or a rebuild makes the rows again and the
// marks are on the rows of the same records; a mark of a hidden row is passed over.
TEST_F(MarkedRows, MarksOutlastRebuildsAndSkipHiddenRows) {
    view.OnExpertMode();
    for (int i = 0; i < 6; ++i) {
        Capture(i % 2 == 0 ? 1 : 2, "x", 1000 * (i + 1));  // ports 1 2 1 2 1 2
    }
    doc.Mark(1);  // port 2
    doc.Mark(4);  // port 1
    RowFilter port1;
    port1.port = 1;
    view.SetFilter(port1);
    view.FinishReplay();
    ASSERT_EQ(view.RowCount(), 3u);
    EXPECT_EQ(RowsOf(6), (Rows{0, {}, 1, {}, 2, {}}));
    EXPECT_EQ(view.NextMarkedRow(std::nullopt), 2u);
    EXPECT_EQ(view.PreviousMarkedRow(2), std::nullopt);
    EXPECT_TRUE(view.IsRowMarked(2));
    EXPECT_FALSE(view.IsRowMarked(0));

    view.SetFilter(RowFilter{});
    view.FinishReplay();
    EXPECT_EQ(view.NextMarkedRow(std::nullopt), 1u);
    EXPECT_EQ(view.NextMarkedRow(1), 4u);
    view.RebuildDisplay();
    view.FinishReplay();
    EXPECT_TRUE(view.IsRowMarked(1));
    EXPECT_TRUE(view.IsRowMarked(4));
}

// The overview follows the rows shown as they come and as the filter shows them.
TEST_F(MarkedRows, TheOverviewFollowsTheRowsShown) {
    constexpr auto kError = RowOverview::Bit(RowOverview::kLineError);
    constexpr auto kMarked = RowOverview::Bit(RowOverview::kMark);
    view.OnExpertMode();
    Capture(1, "a", 1000);
    Capture(2, "b", 2000, lineError::kFrame);
    Capture(1, "c", 3000);
    EXPECT_EQ(view.Overview().RowCount(), 3u);
    EXPECT_EQ(view.Overview().KindsIn(0, 1), 0u);
    EXPECT_EQ(view.Overview().KindsIn(1, 2), kError);
    doc.Mark(2);
    EXPECT_EQ(view.Overview().KindsIn(2, 3), kMarked);
    EXPECT_TRUE(doc.Unmark(2));
    EXPECT_EQ(view.Overview().KindsIn(2, 3), 0u);

    RowFilter port1;
    port1.port = 1;
    view.SetFilter(port1);
    view.FinishReplay();
    EXPECT_EQ(view.Overview().RowCount(), 2u);
    EXPECT_EQ(view.Overview().KindsIn(0, 2), 0u);
    Capture(1, "d", 4000, lineError::kRxParity);
    Capture(2, "e", 5000);
    EXPECT_EQ(view.Overview().RowCount(), view.RowCount());
    EXPECT_EQ(view.Overview().KindsIn(2, 3), kError);

    // In ASCII mode a row taken back to be joined is counted once.
    view.SetFilter(RowFilter{});
    view.OnAsciiMode();
    view.FinishReplay();
    Capture(1, "f", 6000);
    Capture(1, "g", 7000);
    EXPECT_EQ(view.Overview().RowCount(), view.RowCount());
}

}  // namespace
}  // namespace korvane
