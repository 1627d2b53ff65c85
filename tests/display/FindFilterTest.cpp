/*
 * Checks finding, filtering and going to rows, from the byte pattern alone up to a whole view fed
 * by live capture. The first tests call BytePattern and RowFilter directly on bytes and on single
 * records. The others share a fixture: records go into a document, the view makes rows of them
 * under the current mode and filter, and RowSearch and TimeEntry then work on the rows the view
 * shows. A change of mode or filter makes the rows again, so the tests call FinishReplay before
 * they capture more or read rows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "BytePattern.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordingListControl.h"
#include "RowCells.h"
#include "RowFilter.h"
#include "RowSearch.h"
#include "TestRecords.h"
#include "TimeEntry.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Hex;

struct PatternCase {
    const char* name;
    std::string pattern;  // hex when `hex`, text otherwise
    // Chooses the parser: ignoreCase is passed on for text alone and has no effect on a hex case.
    bool hex;
    bool ignoreCase;
    std::vector<std::uint8_t> bytes;
    std::size_t found;  // npos: not found
};

constexpr std::size_t kNone = std::string::npos;

// Offsets count from 0: in "MEAS:VOLT?\r\n" the V is byte 5, the question mark byte 9 and the CR
// byte 10. In the wildcard case the 7E at offset 1 fails because 02 stands where 01 is needed, so
// the match is the 7E AA 01 at offset 4.
TEST(BytePattern, FindsTextAsTheTextCellShowsItAndBytesWithWildcards) {
    const std::vector<PatternCase> cases = {
        {"text", "VOLT", false, false, Bytes("MEAS:VOLT?\r\n"), 5},
        {"text, other case", "volt", false, false, Bytes("MEAS:VOLT?\r\n"), kNone},
        {"text, case ignored", "volt", false, true, Bytes("MEAS:VOLT?\r\n"), 5},
        {"a full stop is what the cell shows for a control byte", "?..", false, false,
         Bytes("MEAS:VOLT?\r\n"), 9},
        {"hex", "0D 0A", true, false, Bytes("MEAS:VOLT?\r\n"), 10},
        {"hex without spaces", "0d0a", true, false, Bytes("AB\r\n"), 2},
        {"wildcard", "7E ?? 01", true, false, Hex("00 7E 55 02 7E AA 01 7E"), 4},
        {"wildcard at the end needs a byte", "01 ??", true, false, Hex("7E 01"), kNone},
        {"no match", "FF FE", true, false, Hex("FF 00 FE"), kNone},
        {"match in the last bytes", "03", true, false, Hex("01 02 03"), 2},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pattern =
            c.hex ? BytePattern::Hex(c.pattern) : BytePattern::Text(c.pattern, c.ignoreCase);
        // An assertion rather than an expectation, since the next line dereferences the pattern.
        ASSERT_TRUE(pattern.has_value());
        EXPECT_EQ(pattern->FindIn(c.bytes.data(), c.bytes.size()), c.found);
    }
}

// Covers input that is empty or blank, a digit without its partner, letters that are no hex
// digits, and a wildcard that is not two question marks.
TEST(BytePattern, RefusesWhatIsNoHexSequence) {
    for (const char* text : {"", "  ", "0", "0D 0", "GG", "?", "0D ?x"}) {
        SCOPED_TRACE(text);
        // Declared anew for each text, so a message found in it comes from this call and not from
        // the one before.
        std::string error;
        EXPECT_FALSE(BytePattern::Hex(text, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

// Makes a record for the filter to judge; errors and warning are set afterwards because MakeRecord
// is given the port, events and bytes only.
std::unique_ptr<CKovBloc> Row(std::int32_t port, std::uint32_t events, const std::string& text,
                              std::uint32_t errors = 0, const std::string& warning = {}) {
    auto row = test::MakeRecord(port, events, Bytes(text));
    row->errorMask = errors;
    row->warning = warning;
    return row;
}

TEST(RowFilter, ShowsRowsOfThePortKindAndBytesAsked) {
    const auto data1 = Row(1, event::kRxChar, "MEAS:VOLT?\n");
    const auto data2 = Row(2, event::kRxChar, "+1.2E+00\n");
    const auto cut = Row(2, event::kRxChar, "E+00\n", 0, "SBB");
    const auto error = Row(1, event::kRxChar | event::kErr, "x", lineError::kFrame);
    const auto lost = Row(2, event::kErr, "", lineError::kIoe, "Port lost: device removed");
    const auto modem = Row(1, event::kCts | event::kDsr, "");
    const auto empty = Row(1, 0x0004, "");  // output empty: none of the three kinds
    // The order matters: each list of expected flags below has one entry per row, in this order.
    const std::vector<const CKovBloc*> rows = {data1.get(), data2.get(), cut.get(),  error.get(),
                                               lost.get(),  modem.get(), empty.get()};
    struct Case {
        const char* name;
        RowFilter filter;
        std::vector<bool> shown;
    };
    // Each filter sets just the fields it is about. A field left alone lets everything through, as
    // the case with nothing set shows.
    RowFilter port2;
    port2.port = 2;
    RowFilter errors;
    errors.kinds = RowFilter::kErrors;
    RowFilter modemOrData;
    // Kinds add up: a row passes if it is of at least one of them. Port and kinds together narrow
    // the choice, so "port 1 data" drops the data rows of port 2.
    modemOrData.kinds = RowFilter::kModem | RowFilter::kData;
    RowFilter matching;
    matching.pattern = BytePattern::Text("e+00", true);
    RowFilter port1Data;
    port1Data.port = 1;
    port1Data.kinds = RowFilter::kData;
    // The fourth row has both kRxChar and kErr and so counts as data and as an error. The fifth
    // has kErr without kRxChar and is an error only, which is why "modem or data" hides it.
    const std::vector<Case> cases = {
        {"nothing set", RowFilter{}, {true, true, true, true, true, true, true}},
        {"port 2", port2, {false, true, true, false, true, false, false}},
        {"errors", errors, {false, false, false, true, true, false, false}},
        {"modem or data", modemOrData, {true, true, true, true, false, true, false}},
        {"text", matching, {false, true, true, false, false, false, false}},
        {"port 1 data", port1Data, {true, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> shown;
        for (const CKovBloc* row : rows) {
            // Passes sees one row by itself. Matches that run on over several rows need the view,
            // and are tested with it further down.
            shown.push_back(c.filter.Passes(*row));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// Names are separated by commas and give a mask. An empty name is refused like an unknown one, so
// a comma at the end spoils the whole list.
TEST(RowFilter, KindsAreNamedAsKovtoolTakesThem) {
    EXPECT_EQ(RowFilter::ParseKinds("data"), RowFilter::kData);
    EXPECT_EQ(RowFilter::ParseKinds("errors,modem"), RowFilter::kErrors | RowFilter::kModem);
    EXPECT_FALSE(RowFilter::ParseKinds("").has_value());
    EXPECT_FALSE(RowFilter::ParseKinds("data,").has_value());
    EXPECT_FALSE(RowFilter::ParseKinds("bytes").has_value());
}

class FilteredView : public testing::Test {
  protected:
    // An hour is far more than a test needs, so the outcome does not depend on how fast the
    // machine is.
    FilteredView() { view.SetTimeBudget(std::chrono::hours(1)); }

    // Updates the view after every record, as in live capture, so the rows can be read as soon as
    // this returns.
    void Capture(std::int32_t port, const std::string& text, std::int64_t ticks = 0) {
        doc.AddCapturedRecord(test::MakeRecord(port, event::kRxChar, Bytes(text), ticks));
        view.OnUpdate();
    }
    // The text cells of the rows the filter lets through, top to bottom. Control bytes read as
    // full stops: "CD\n" comes back as "CD.".
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < view.RowCount(); ++i) {
            texts.push_back(view.CellText(i, rowCells::kText));
        }
        return texts;
    }

    // The order of these members is needed: the document is built with the lock, and the view with
    // the document and the control, so each must exist before its user and be destroyed after it.
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    test::RecordingListControl control;
    CKorvaneView view{doc, control};
};

// Live capture goes on into the filtered list: rows of the other port stay hidden, a shown row
// that more records join stays one row, and the capture itself is untouched.
TEST_F(FilteredView, LiveCaptureAppendsToTheFilteredList) {
    view.OnAsciiMode();
    RowFilter port2;
    port2.port = 2;
    view.SetFilter(port2);
    view.FinishReplay();
    Capture(1, "AB");
    Capture(2, "CD\n");
    Capture(1, "EF\n");
    Capture(2, "GH");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"CD.", "GH"}));
    Capture(2, "IJ");  // joins the last row shown
    Capture(1, "KL");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"CD.", "GHIJ"}));
    // Six records make five rows, since "IJ" joined "GH". The total counts hidden rows too, while
    // the control has only the two shown.
    EXPECT_EQ(view.TotalRowCount(), 5u);
    EXPECT_EQ(control.ItemCount(), 2u);
    EXPECT_EQ(doc.allRecords.size(), 6u);

    view.SetFilter(RowFilter{});  // as a mode switch: every row again
    view.FinishReplay();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"AB", "CD.", "EF.", "GHIJ", "KL"}));
}

// A row that does not hold the text yet shows once a record joined onto it completes it.
TEST_F(FilteredView, TheLastRowIsJudgedAgainAsRecordsJoinIt) {
    view.OnAsciiMode();
    RowFilter matching;
    matching.pattern = BytePattern::Text("XY", false);
    view.SetFilter(matching);
    view.FinishReplay();
    Capture(1, "AX");
    EXPECT_EQ(view.RowCount(), 0u);
    Capture(1, "Y\n");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"AXY."}));
    // The line end closed the row before, so this text starts a row of its own, which does not
    // hold "XY" and stays hidden.
    Capture(1, "no");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"AXY."}));
}

struct SearchCase {
    const char* name;
    CKorvaneView::DisplayMode mode;
    std::int32_t bloc;  // the mode's bloc length
    std::vector<std::pair<std::int32_t, std::string>> records;
    std::string hex;
    std::vector<std::size_t> matches;  // rows where a match starts
};

// Find goes through the rows shown; a sequence may go on from one row into the next rows of
// the same port in ASCII and binary modes, never in expert mode.
TEST_F(FilteredView, FindGoesAcrossRowsOfTheSamePort) {
    // In "a match that starts later ends first", port 2 has its "ABC" complete with the third
    // record and port 1 only with the fourth, yet the matches are expected in the order of the
    // rows they start in. In "wildcard", the second record is 7E 01, too short for three bytes,
    // and expert mode does not go on into another row.
    const std::vector<SearchCase> cases = {
        {"within a row", CKorvaneView::kExpert, 16, {{1, "MEAS:VOLT?\r\n"}}, "0D 0A", {0}},
        {"two records joined",
         CKorvaneView::kAscii,
         48,
         {{1, "MEAS:VO"}, {1, "LT?\n"}},
         "4F 4C",
         {0}},
        {"cut at the bloc length", CKorvaneView::kAscii, 8, {{1, "0123456789"}}, "37 38", {0}},
        {"the other port between",
         CKorvaneView::kBinary,
         4,
         {{1, "ABCD"}, {2, "zz"}, {1, "EF"}},
         "44 45",
         {0}},
        {"twenty rows of the other port between",
         CKorvaneView::kAscii,
         48,
         {{1, "HEL"},   {2, "$1\n"},  {2, "$2\n"},  {2, "$3\n"},    {2, "$4\n"},  {2, "$5\n"},
          {2, "$6\n"},  {2, "$7\n"},  {2, "$8\n"},  {2, "$9\n"},    {2, "$10\n"}, {2, "$11\n"},
          {2, "$12\n"}, {2, "$13\n"}, {2, "$14\n"}, {2, "$15\n"},   {2, "$16\n"}, {2, "$17\n"},
          {2, "$18\n"}, {2, "$19\n"}, {2, "$20\n"}, {1, "LO WORLD"}},
         "48 45 4C 4C 4F",
         {0}},
        {"a match that starts later ends first",
         CKorvaneView::kBinary,
         2,
         {{1, "AB"}, {2, "AB"}, {2, "C"}, {1, "C"}},
         "41 42 43",
         {0, 1}},
        {"records of two ports", CKorvaneView::kBinary, 4, {{1, "ABCD"}, {2, "EF"}}, "44 45", {}},
        {"expert rows stay apart",
         CKorvaneView::kExpert,
         16,
         {{1, "ABCD"}, {1, "EF"}},
         "44 45",
         {}},
        {"wildcard", CKorvaneView::kExpert, 16, {{1, "~x\x01"}, {1, "~\x01"}}, "7E ?? 01", {0}},
        {"no match", CKorvaneView::kExpert, 16, {{1, "AB"}, {2, "CD"}}, "FF", {}},
        {"the last row", CKorvaneView::kExpert, 16, {{1, "AB"}, {2, "CD"}, {1, "EF"}}, "46", {2}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the capture left by the case before, so that the expected row numbers count from
        // 0.
        doc.DeleteContents();
        // Only the mode under test gets the case's length; the other one goes back to a fixed
        // value so that nothing carries over from an earlier case.
        view.SetAsciiBlocLength(c.mode == CKorvaneView::kAscii ? c.bloc : 48);
        view.SetBinaryBlocLength(c.mode == CKorvaneView::kBinary ? c.bloc : 16);
        (void)view.SetModeByName(c.mode == CKorvaneView::kExpert  ? "expert"
                                 : c.mode == CKorvaneView::kAscii ? "ascii"
                                                                  : "binary");
        view.FinishReplay();
        for (const auto& [port, text] : c.records) {
            Capture(port, text);
        }
        RowSearch search(view, *BytePattern::Hex(c.hex));
        // Step works for about the time given and returns true once it has gone through the rows.
        // The short slice lets a search be spread over several calls, which must not change the
        // result.
        while (!search.Step(std::chrono::milliseconds(1))) {
        }
        EXPECT_EQ(search.Matches(), c.matches);
    }
}

// The filter by bytes keeps every row that a match Find counts touches, a match that goes on
// across rows of one port included, also when it ends only in a row that comes later.
TEST_F(FilteredView, FilterKeepsEveryRowAMatchAcrossRowsTouches) {
    view.SetBinaryBlocLength(4);
    view.OnBinaryMode();
    RowFilter matching;
    matching.pattern = BytePattern::Text("$GPGGA", false);
    view.SetFilter(matching);
    view.FinishReplay();
    Capture(1, "xx$GP");  // the first row of a port is never cut
    for (int i = 0; i < 20; ++i) {
        Capture(2, "RMC,");
    }
    // "xx$GP" holds just the start of the pattern, and the rows of port 2 do not count towards it,
    // so nothing is shown yet.
    EXPECT_EQ(view.RowCount(), 0u);
    Capture(1, "GGA,1");  // "GGA,", "1"
    // The first row appears only now, long after it was made. The row "1" stays hidden because the
    // match ends within "GGA,".
    EXPECT_EQ(Texts(), (std::vector<std::string>{"xx$GP", "GGA,"}));
    EXPECT_EQ(control.ItemCount(), 2u);
    RowSearch search(view, BytePattern::Text("$GPGGA", false));
    EXPECT_TRUE(search.Step(std::chrono::seconds(1)));
    EXPECT_EQ(search.Matches(), (std::vector<std::size_t>{0}));

    // A match across rows in the ASCII mode: the line end, "OK" and the next line end.
    doc.DeleteContents();
    view.OnAsciiMode();
    matching.pattern = *BytePattern::Hex("0D 0A 4F 4B 0D 0A");
    view.SetFilter(matching);
    view.FinishReplay();
    Capture(1, "AT\r\n");
    Capture(1, "OK\r");
    Capture(2, "noise");
    // Port 1 has 0D 0A 4F 4B 0D so far, one byte short of the pattern.
    EXPECT_EQ(Texts(), (std::vector<std::string>{}));
    Capture(1, "\nnext");
    // The row of port 2 keeps the "\n" from joining "OK\r", so it becomes a row by itself. The
    // match touches three rows; "noise" and "next" are not among them.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"AT..", "OK.", "."}));
}

TEST_F(FilteredView, FindNextAndPreviousGoRoundTheMatchesAndFollowNewRows) {
    view.OnExpertMode();
    view.FinishReplay();
    for (const char* text : {"OK", "no", "OK", "no"}) {
        Capture(1, text);
    }
    RowSearch search(view, BytePattern::Text("ok", true));
    EXPECT_TRUE(search.Step(std::chrono::seconds(1)));
    // With no row to start from, the first match is given. Past the last match or before the first
    // there is no result, so going round is left to the caller.
    EXPECT_EQ(search.After(std::nullopt), 0u);
    EXPECT_EQ(search.After(0), 2u);
    EXPECT_EQ(search.After(2), std::nullopt);
    EXPECT_EQ(search.Before(2), 0u);
    EXPECT_EQ(search.Before(0), std::nullopt);
    EXPECT_EQ(search.MatchesBefore(2), 1u);  // "2 of 2"
    Capture(2, "ok then");
    // A new row makes a finished search unfinished again; the next Step adds its match to those
    // already found.
    EXPECT_FALSE(search.Done());
    EXPECT_TRUE(search.Step(std::chrono::seconds(1)));
    EXPECT_EQ(search.Matches(), (std::vector<std::size_t>{0, 2, 4}));
    view.OnAsciiMode();  // the rows are made again: the search starts again
    view.FinishReplay();
    EXPECT_TRUE(search.Step(std::chrono::seconds(1)));
    // The first row holds "OK" twice but is listed once, since matches are given as rows.
    EXPECT_EQ(search.Matches(), (std::vector<std::size_t>{0, 1}));  // "OKnoOKno", "ok then"
}

TEST_F(FilteredView, GoToTimeFindsTheFirstRowAtOrAfterIt) {
    view.OnExpertMode();
    view.FinishReplay();
    // One tick is a nanosecond, so the rows lie at 0, 1, 1 and 2.5 seconds after the first record.
    doc.counterFrequency = 1'000'000'000;
    for (const std::int64_t ticks : {5'000'000'000, 6'000'000'000, 6'000'000'000, 7'500'000'000}) {
        Capture(1, "x", ticks);
    }
    EXPECT_EQ(view.FirstRowAtOrAfter(0), 0u);
    EXPECT_EQ(view.FirstRowAtOrAfter(0.5), 1u);
    // Two rows have this very time; the upper one is given.
    EXPECT_EQ(view.FirstRowAtOrAfter(1.0), 1u);
    EXPECT_EQ(view.FirstRowAtOrAfter(2.5), 3u);
    EXPECT_EQ(view.FirstRowAtOrAfter(2.6), std::nullopt);
}

// Go to Time takes the forms the Time column shows: seconds since the first record, the date and
// time of day, the time of day alone; a date needs a capture that says when it started.
TEST_F(FilteredView, GoToTimeTakesTheFormsTheTimeColumnShows) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    view.OnExpertMode();
    view.FinishReplay();
    doc.counterFrequency = 1'000'000'000;
    for (const std::int64_t ticks : {5'000'000'000, 6'000'000'000, 7'500'000'000}) {
        Capture(1, "x", ticks);
    }
    struct Case {
        std::string text;
        std::optional<std::size_t> row;
    };
    // The rows lie at 22:13:20, 22:13:21 and 22:13:22.5 UTC. A time between two rows gives the
    // later one: 22:13:21.5 leads to row 2. Without seconds, "22:13" means 22:13:00, which is
    // before the first row and gives row 0. A time after the last row gives none, just like text
    // that is no time.
    const std::vector<Case> withStart = {
        {"0.5", 1},
        {" 2.5 ", 2},
        {"2023-11-14 22:13:20", 0},
        {"2023-11-14 22:13:20.000001", 1},
        {"2023-11-14 22:13:21.5", 2},
        {"22:13:21", 1},
        {"22:13", 0},
        {"2023-11-14 22:13:22.6", std::nullopt},
        {"yesterday", std::nullopt},
        {"22:61:00", std::nullopt},
    };
    std::string error;
    doc.wallClock.reset();  // a capture from a file that did not keep its start
    EXPECT_EQ(TimeEntry::FindRow(view, "2023-11-14 22:13:20", error), std::nullopt);
    EXPECT_EQ(error,
              "The capture does not say when it started: give seconds since the first record");
    doc.wallClock = WallClock{1'700'000'000'000'000'000, 5'000'000'000};  // 22:13:20 at the first
    for (const Case& c : withStart) {
        SCOPED_TRACE(c.text);
        error.clear();
        EXPECT_EQ(TimeEntry::FindRow(view, c.text, error), c.row);
        // A message is given exactly when no row is found, also when the time was well formed but
        // too late.
        EXPECT_EQ(error.empty(), c.row.has_value());
    }
}

TEST_F(FilteredView, TimeCellSinceStartSincePreviousRowShownOrByTheCalendar) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    view.OnExpertMode();
    view.FinishReplay();
    doc.counterFrequency = 1'000'000'000;
    Capture(1, "a", 5'000'000'000);
    Capture(2, "b", 5'250'000'000);
    Capture(1, "c", 6'000'000'000);
    doc.wallClock = WallClock{1'700'000'000'000'000'000, 5'000'000'000};
    // Reads the cells anew on each call: a changed time format or wall clock shows at once,
    // whereas a changed filter needs the replay finished first.
    auto times = [&] {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < view.RowCount(); ++i) {
            cells.push_back(view.CellText(i, rowCells::kTime));
        }
        return cells;
    };
    EXPECT_EQ(times(), (std::vector<std::string>{" 0.000000000", " 0.250000000", " 1.000000000"}));
    view.SetTimeFormat(rowCells::TimeFormat::kDelta);
    EXPECT_EQ(times(), (std::vector<std::string>{" 0.000000000", " 0.250000000", " 0.750000000"}));
    RowFilter port1;
    port1.port = 1;
    view.SetFilter(port1);
    view.FinishReplay();
    // With port 2 hidden, the row shown before "c" is "a", so the difference grows from 0.75 to 1
    // second.
    EXPECT_EQ(times(), (std::vector<std::string>{" 0.000000000", " 1.000000000"}));
    // The time is the last of the tab-separated cells, so it is what follows the last tab; a
    // copied row has the same difference as the list.
    EXPECT_EQ(view.RowText(1, rowCells::TextEncoding::kAsCaptured)
                  .substr(view.RowText(1, rowCells::TextEncoding::kAsCaptured).rfind('\t') + 1),
              " 1.000000000");
    view.SetTimeFormat(rowCells::TimeFormat::kWall);
    EXPECT_EQ(times(), (std::vector<std::string>{"2023-11-14 22:13:20.000000",
                                                 "2023-11-14 22:13:21.000000"}));
    doc.wallClock.reset();  // a capture from a file that did not keep its start
    // Without a start there is no date to show, and the cells stay empty rather than fall back to
    // seconds.
    EXPECT_EQ(times(), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace korvane
