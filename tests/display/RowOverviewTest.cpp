/*
 * Checks a summary of display rows that counts errors and marks in a bounded number of bins. The
 * tests start from the same ten rows, with errors at rows 2, 7 and 9, then change them and compare
 * the counts by bin. Errors come in with the rows, while marks are placed separately by record
 * number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CaptureMarks.h"
#include "RowOverview.h"

namespace korvane {
namespace {

constexpr RowOverview::Kinds kError = RowOverview::Bit(RowOverview::kLineError);
constexpr RowOverview::Kinds kMarked = RowOverview::Bit(RowOverview::kMark);

struct Bin {
    std::uint64_t marks;
    std::uint64_t errors;
};

std::vector<Bin> Bins(const RowOverview& overview) {
    std::vector<Bin> bins;
    for (std::size_t bin = 0; bin < overview.BinCount(); ++bin) {
        bins.push_back({overview.Count(bin, RowOverview::kMark),
                        overview.Count(bin, RowOverview::kLineError)});
    }
    return bins;
}

void ExpectBins(const RowOverview& overview, const std::vector<Bin>& expected) {
    const std::vector<Bin> bins = Bins(overview);
    // Stops this helper on a mismatch, so the loop can't index past the shorter list.
    ASSERT_EQ(bins.size(), expected.size());
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        EXPECT_EQ(bins[bin].marks, expected[bin].marks) << "marks of bin " << bin;
        EXPECT_EQ(bins[bin].errors, expected[bin].errors) << "errors of bin " << bin;
    }
}

// Ten rows into four bins: the bins are joined twice (widths 1, 2, 4), and end as rows 0-3, 4-7
// and 8-9 with their first records 0, 40 and 80 (row n's first record is 10 n).
RowOverview TenRows() {
    // Row 4 finds four bins full, so they join into two of width 2; row 8 finds four full again
    // and they join into two of width 4.
    RowOverview overview(4);
    for (std::size_t row = 0; row < 10; ++row) {
        const bool error = row == 2 || row == 7 || row == 9;
        overview.Append(error ? kError : 0, row * 10);
    }
    return overview;
}

TEST(RowOverview, JoinsNeighboursAsRowsOutgrowTheBins) {
    RowOverview overview = TenRows();
    EXPECT_EQ(overview.RowCount(), 10u);
    EXPECT_EQ(overview.BinWidth(), 4u);
    ExpectBins(overview, {{0, 1}, {0, 1}, {0, 1}});

    CaptureMarks marks;
    for (const std::uint64_t record : {5, 39, 40, 85, 1000}) {
        marks.Set(record, "");
    }
    overview.PlaceMarks(marks);
    // Records 5 and 39 lie below 40, 40 itself starts the second bin, and even 1000 counts in the
    // last.
    ExpectBins(overview, {{2, 1}, {1, 1}, {2, 1}});

    struct Case {
        std::size_t first;
        std::size_t end;
        RowOverview::Kinds kinds;
    };
    // Answers are by whole bin: row 4 alone reports row 7's error. An empty range gives 0, and the
    // end may pass the last row.
    for (const Case& c :
         {Case{0, 4, kError | kMarked}, Case{4, 5, kError | kMarked}, Case{3, 9, kError | kMarked},
          Case{5, 5, 0}, Case{8, 100, kError | kMarked}}) {
        EXPECT_EQ(overview.KindsIn(c.first, c.end), c.kinds) << c.first << "-" << c.end;
    }
    marks.Remove(40);
    marks.Remove(85);
    marks.Remove(1000);
    // Placing again replaces the earlier mark counts.
    overview.PlaceMarks(marks);
    EXPECT_EQ(overview.KindsIn(8, 10), kError);
}

TEST(RowOverview, TakesBackTheLastRowAndItsBin) {
    RowOverview overview = TenRows();
    const std::uint64_t layout = overview.Layout();
    overview.RemoveLast(kError);  // row 9
    ExpectBins(overview, {{0, 1}, {0, 1}, {0, 0}});
    EXPECT_EQ(overview.Layout(), layout);
    overview.RemoveLast(0);  // row 8: its bin goes
    ExpectBins(overview, {{0, 1}, {0, 1}});
    EXPECT_NE(overview.Layout(), layout);
    // Eight rows exactly fill two bins of width 4, so the next append opens a third.
    EXPECT_TRUE(overview.StartsBin());
    overview.Append(kError, 80);
    ExpectBins(overview, {{0, 1}, {0, 1}, {0, 1}});
    EXPECT_EQ(overview.RowCount(), 9u);
}

TEST(RowOverview, ARowThatChangesOrGoesIsTakenOutOfItsBin) {
    constexpr RowOverview::Kinds kFaulty = RowOverview::Bit(RowOverview::kFaultyFrame);
    RowOverview overview = TenRows();
    // The kinds the row had come first, then those it has now.
    overview.Change(5, 0, kFaulty);  // a request found unanswered later
    EXPECT_EQ(overview.KindsIn(4, 8), kError | kFaulty);
    overview.Change(2, kError, 0);
    ExpectBins(overview, {{0, 0}, {0, 1}, {0, 1}});
    overview.RemoveAt(7, kError);  // a row the filter no longer shows
    EXPECT_EQ(overview.RowCount(), 9u);
    ExpectBins(overview, {{0, 0}, {0, 0}, {0, 1}});
    // Rows after the removed one move up, yet this range still reads the second bin alone, without
    // the last bin's error.
    EXPECT_EQ(overview.KindsIn(4, 8), kFaulty);
}

TEST(RowOverview, ARowShownLateCountsInItsBin) {
    RowOverview overview = TenRows();
    overview.Insert(1, kError);
    EXPECT_EQ(overview.RowCount(), 11u);
    // Row 2's error and the late row's make two; the later bins keep their counts.
    ExpectBins(overview, {{0, 2}, {0, 1}, {0, 1}});
    overview.Clear();
    EXPECT_EQ(overview.RowCount(), 0u);
    EXPECT_EQ(overview.BinCount(), 0u);
    EXPECT_EQ(overview.KindsIn(0, 10), 0u);
}

}  // namespace
}  // namespace korvane
