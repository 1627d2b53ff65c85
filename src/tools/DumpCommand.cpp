#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureFileError.h"
#include "CaptureFileStream.h"
#include "Csv.h"
#include "DisplayColumns.h"
#include "DumpArguments.h"
#include "Kovtool.h"
#include "RowBuilder.h"
#include "RowCells.h"
#include "RowFilter.h"
#include "RowFilterRun.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool dump [--mode expert|ascii|binary] [--ascii-bloc N] [--binary-bloc N]\n"
    "                    [--port N] [--kind data|errors|modem] [--match TEXT] [--match-hex HEX]\n"
    "                    [--ignore-case] [--time relative|delta|wall] [--format text|csv]\n"
    "                    FILE.kov\n"
    "\n"
    "Prints every display row of the capture, one line per row, with the eight cells Port,\n"
    "Event, Error, State, Hexa, Text, Warning and Time separated by TAB, as Copy puts them on\n"
    "the clipboard: the rows the list shows once the whole capture has been replayed in that\n"
    "mode, and with the same filter the rows the list shows through its filter.\n"
    "\n"
    "  --mode expert     one row per record (the default)\n"
    "  --mode ascii      received characters, joined per port, cut after line ends and at the\n"
    "                    ASCII bloc length\n"
    "  --mode binary     received characters, joined per port, cut at the binary bloc length\n"
    "  --ascii-bloc N    bytes per row in ASCII mode (default 48; 0 or below never cuts)\n"
    "  --binary-bloc N   bytes per row in binary mode (default 16; 0 or below never cuts)\n"
    "  --port N          only the rows of COM port N (one of the capture's ports; given once)\n"
    "  --kind KINDS      only rows of these kinds, separated by commas: data (received bytes),\n"
    "                    errors (line errors and warnings), modem (modem line changes)\n"
    "  --match TEXT      only rows that a match of TEXT in the Text cells touches; in ASCII and\n"
    "                    binary modes a match may go on into the port's next rows, as Find\n"
    "                    counts it (an empty TEXT matches every row)\n"
    "  --match-hex HEX   the same for the bytes HEX, such as \"0D 0A\" or \"7E ?? 01\"\n"
    "                    (?? stands for any byte)\n"
    "  --ignore-case     --match ignores the case of letters\n"
    "  --time relative   Time in seconds since the capture's first record (the default)\n"
    "  --time delta      Time in seconds since the row printed before\n"
    "  --time wall       Time as the date and time of day (local time) to the microsecond;\n"
    "                    empty for a capture that does not say when it started\n"
    "  --format text     the cells separated by TAB (the default)\n"
    "  --format csv      comma-separated values (RFC 4180, UTF-8, CR LF): a header row with\n"
    "                    the column names, then one row per display row; the bytes in hex\n"
    "                    (Hexa) and as text (Text) in columns of their own\n"
    "\n"
    "In a capture with marks, a row that holds a marked record has one more cell, \"Mark\" or\n"
    "\"Mark: \" and the marks' texts (separated by \"; \"); in CSV every row has the Mark column.\n"
    "A row holds the records that begin in it; each piece of a record cut into several rows\n"
    "holds that record.\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

// Prints each row once no later record can change it and the filter's answer for it is final:
// a row that a match across rows may still show waits, and the shown rows after it with it.
class PrintingSink final : public RowSink {
  public:
    PrintingSink(std::ostream& out, const CKorvaneDoc& doc, const RowFilter& filter,
                 bool acrossRows, rowCells::TimeFormat time, bool csv, bool marked)
        : out_(out),
          doc_(doc),
          filter_(filter, acrossRows),
          time_(time),
          csv_(csv),
          marked_(marked) {}
    // The CSV header row: the column names.
    void PrintHeader() {
        line_.clear();
        for (std::size_t column = 0; column < kDisplayColumns.size(); ++column) {
            cells_[column] = kDisplayColumns[column].title;
        }
        csv::AppendRow(line_, cells_);
        if (marked_) {
            line_.insert(line_.size() - 2, ",Mark");  // before the CR LF
        }
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }
    // The record about to be given to the row builder is marked with `text`: the rows made of
    // it hold the mark, but for the row it was joined onto when that row is cut before it (as in
    // the window: a row holds the records that begin in it). RecordDone follows the record.
    void ExpectMark(const std::string& text) {
        pending_ = text;
        puts_ = 0;
        joined_ = false;
    }
    void RecordDone() {
        if (tentative_) {
            AddMark(openMark_, *tentative_);
            tentative_.reset();
        }
        pending_.reset();
    }
    [[nodiscard]] const CKovBloc* LastRow() const override { return open_.get(); }
    [[nodiscard]] std::unique_ptr<CKovBloc> TakeLastRow() override {
        joined_ = pending_.has_value();
        return std::move(open_);
    }
    void PutRow(std::unique_ptr<CKovBloc> row) override {
        if (pending_ && puts_++ != 0) {
            tentative_.reset();  // the row joined onto was cut: the pieces hold the record
        }
        Close();
        open_ = std::move(row);
        if (pending_) {
            if (joined_ && puts_ == 1) {
                tentative_ = pending_;
            } else {
                AddMark(openMark_, *pending_);
            }
        }
    }
    // Never called after the first pass's last clearing record; rows before it are not fed.
    void ClearRows() override {
        open_.reset();
        openMark_.reset();
        tentative_.reset();
    }
    // The capture ended: every row is final.
    void Flush() {
        Close();
        while (!held_.empty()) {
            PrintFront();
        }
    }

  private:
    // The Mark cell: "Mark", then ": " and the texts, separated by "; ".
    static void AddMark(std::optional<std::string>& cell, const std::string& text) {
        if (!cell) {
            cell = "Mark";
        }
        if (!text.empty()) {
            *cell += *cell == "Mark" ? ": " : "; ";
            *cell += text;
        }
    }

    struct Held {
        std::size_t number = 0;
        std::unique_ptr<CKovBloc> row;
        bool shown = false;
        std::optional<std::string> mark;
    };

    // The open row can no longer change: the filter judges it.
    void Close() {
        if (!open_) {
            return;
        }
        const std::size_t number = next_++;
        const bool shown = filter_.Put(number, *open_, revealed_);
        for (const std::size_t earlier : revealed_) {
            const auto found =
                std::lower_bound(held_.begin(), held_.end(), earlier,
                                 [](const Held& held, std::size_t n) { return held.number < n; });
            if (found != held_.end() && found->number == earlier) {
                found->shown = true;
            }
        }
        if (shown || filter_.MayShowLater(*open_, number)) {
            held_.push_back(Held{number, std::move(open_), shown, std::move(openMark_)});
        }
        open_.reset();
        openMark_.reset();
        const std::optional<std::size_t> oldest = filter_.OldestOpen();
        while (!held_.empty() &&
               (held_.front().shown || !oldest || held_.front().number < *oldest)) {
            PrintFront();
        }
    }
    void PrintFront() {
        const Held& held = held_.front();
        if (held.shown) {
            line_.clear();
            if (csv_) {
                // A cell at a time, straight to the output: a row of a long record (whose Hexa
                // cell is three times its length) is never copied into a line.
                std::string& cell = cells_[0];
                for (int column = 0; column < rowCells::kColumnCount; ++column) {
                    cell.clear();
                    rowCells::AppendCellText(cell, *held.row, column, doc_,
                                             rowCells::TextEncoding::kUtf8, time_, previousTicks_);
                    if (column > 0) {
                        out_.put(',');
                    }
                    csv::WriteField(cell, [this](std::string_view piece) {
                        out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                    });
                }
                if (marked_) {
                    out_.put(',');
                    csv::WriteField(held.mark.value_or(""), [this](std::string_view piece) {
                        out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                    });
                }
                out_.write("\r\n", 2);
                if (cell.capacity() > kKeptCell) {
                    std::string().swap(cell);  // the room of a long record's cell goes
                }
            } else {
                rowCells::AppendRowText(line_, *held.row, doc_, rowCells::TextEncoding::kAsCaptured,
                                        time_, previousTicks_);
                if (held.mark) {
                    line_ += '\t';
                    line_ += *held.mark;
                }
                line_ += '\n';
            }
            out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
            previousTicks_ = held.row->startTicks;
        }
        held_.pop_front();
    }

    std::ostream& out_;
    const CKorvaneDoc& doc_;
    RowFilterRun filter_;
    rowCells::TimeFormat time_;
    bool csv_;
    bool marked_;                           // the capture has marks: CSV rows have a Mark column
    std::optional<std::string> openMark_;   // of the open row
    std::optional<std::string> pending_;    // the mark of the record being made into rows
    std::optional<std::string> tentative_;  // its mark for the row it joined, unless cut
    int puts_ = 0;                          // rows put since the marked record came
    bool joined_ = false;                   // it joined the last row
    static constexpr std::size_t kKeptCell = 1 << 20;
    // The header's cells; a row's cells go through the first, one after the other.
    std::array<std::string, rowCells::kColumnCount> cells_;
    std::optional<std::int64_t> previousTicks_;  // the row printed last
    std::unique_ptr<CKovBloc> open_;             // the last row, which the next record may join
    std::deque<Held> held_;                      // closed rows waiting to be printed, in order
    std::vector<std::size_t> revealed_;          // scratch
    std::size_t next_ = 0;                       // the number of the next row closed
    std::string line_;                           // one buffer for every line
};

}  // namespace

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    DumpArguments parsed;
    if (const auto problem = parsed.Parse(args)) {
        return UsageError(err, "dump", *problem);
    }
    return RunDumpWith(parsed, "dump", out, err);
}

int RunDumpWith(const DumpArguments& parsed, const std::string& command, std::ostream& out,
                std::ostream& err) {
    const std::string& path = parsed.file;
    const RowFilter& filter = parsed.filter;
    const rowCells::TimeFormat time = parsed.time;
    const CKorvaneView::DisplayMode shown = parsed.mode;
    const RowRules rules = CKorvaneView::RulesOf(shown, parsed.asciiBloc, parsed.binaryBloc);

    // The file is read twice, a record at a time, so that memory never holds the capture. The
    // first pass reads it to its end before anything is printed, so that a damaged file prints
    // nothing; it finds the time origin and the last record that clears the rows (no row before
    // it is shown).
    std::int64_t frequency = 0;
    std::optional<WallClock> startTime;
    CaptureMarks marks;
    std::optional<std::int64_t> origin;
    std::optional<std::uint64_t> lastClear;
    std::set<std::int32_t> ports;  // the ports of the records
    try {
        CaptureFileStream stream(path);
        frequency = stream.CounterFrequency();
        startTime = stream.StartTime();
        marks = stream.Marks();
        WarnIfMarksDamaged(path, stream.Info(), err);
        CKovBloc record;
        for (std::uint64_t index = 0; stream.NextInto(record); ++index) {
            if (!origin) {
                origin = record.startTicks;
            }
            ports.insert(record.port);
            if (RowBuilder::ClearsRows(record, rules)) {
                lastClear = index;
            }
        }
    } catch (const CaptureFileError& error) {
        ReportReadError(path, error, err);
        return kFailure;
    } catch (const std::bad_alloc&) {
        err << "kovtool: " << path << ": out of memory\n";
        return kFailure;
    }
    WarnIfFrequencyDamaged(path, frequency, err);
    if (filter.port && !ports.empty() && ports.count(*filter.port) == 0) {
        std::string held;
        for (const std::int32_t port : ports) {
            held += (held.empty() ? "" : ", ") + std::to_string(port);
        }
        return UsageError(err, command,
                          "--port " + std::to_string(*filter.port) + ": " + path +
                              " holds rows of port" + (ports.size() > 1 ? "s " : " ") + held +
                              " only");
    }

    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.counterFrequency = frequency;
    doc.wallClock = startTime;
    if (time == rowCells::TimeFormat::kWall && !startTime) {
        err << "kovtool " << command << ": " << path
            << ": the capture does not say when it started; the Time cells stay empty\n";
    }
    if (origin) {
        doc.SetTimeOrigin(*origin);
    }
    PrintingSink sink(out, doc, filter, shown != CKorvaneView::kExpert, time, parsed.csv,
                      !marks.empty());
    if (parsed.csv) {
        sink.PrintHeader();
    }
    RowBuilder builder(sink);
    builder.SetRules(rules);
    try {
        CaptureFileStream stream(path);
        for (std::uint64_t index = 0; auto record = stream.Next(); ++index) {
            if (!lastClear || index > *lastClear) {
                const std::string* mark = marks.TextOf(index);
                if (mark != nullptr) {
                    sink.ExpectMark(*mark);
                }
                (void)builder.AddRecord(std::move(record));
                if (mark != nullptr) {
                    sink.RecordDone();
                }
            }
        }
    } catch (const CaptureFileError& error) {
        ReportReadError(path, error, err);  // changed since the first pass
        return kFailure;
    } catch (const std::bad_alloc&) {
        out.flush();
        err << "kovtool: " << path << ": out of memory while cutting the rows; the rows above are "
            << "complete, the rest is missing\n";
        return kFailure;
    }
    sink.Flush();
    return kSuccess;
}

}  // namespace korvane::kovtool
