#pragma once

#include <cstdint>
#include <memory>

#include "CKovBloc.h"

namespace korvane {

// How records become rows in a display mode.
struct RowRules {
    bool expert = true;          // every record is a row, the ones without characters too
    bool mergeData = false;      // a record joins the last row when both are plain characters
    bool splitLines = false;     // rows are cut after line ends
    bool clearOnError = false;   // a row with a line error clears the rows
    std::int32_t cutLength = 0;  // rows are cut at this many bytes; 0 or below: never
};

// Where the rows go: the list's rows, or a stream that prints each row once it can no longer
// change (only the last row can: the next record may join it).
class RowSink {
  public:
    virtual ~RowSink() = default;
    // The last row; null when there is none.
    [[nodiscard]] virtual const CKovBloc* LastRow() const = 0;
    // Removes the last row and hands it back (there is one).
    [[nodiscard]] virtual std::unique_ptr<CKovBloc> TakeLastRow() = 0;
    virtual void PutRow(std::unique_ptr<CKovBloc> row) = 0;
    virtual void ClearRows() = 0;
};

// Turns records, one after the other, into rows by the rules of a display mode: joins a record
// onto the last row, cuts rows after line ends and at the bloc length, drops records without
// characters, and clears the rows at a line error, as the rules say.
class RowBuilder {
  public:
    explicit RowBuilder(RowSink& sink) : sink_(sink) {}

    void SetRules(const RowRules& rules) {
        rules_ = rules;
        Forget();
    }
    [[nodiscard]] const RowRules& Rules() const { return rules_; }

    // Turns a record into zero or more rows; true when it was joined onto the last row.
    bool AddRecord(std::unique_ptr<CKovBloc> record);
    // The last step of every piece: dropped, clearing the rows, or added as a row.
    void AppendRow(std::unique_ptr<CKovBloc> piece);
    // The rows were changed by someone else: what is known of the last row no longer holds.
    void Forget() { lineFreeRow_ = nullptr; }

    // Whether adding `record` leaves no row at all, whatever rows there were: a record with
    // characters and a line error under rules that clear on error.
    [[nodiscard]] static bool ClearsRows(const CKovBloc& record, const RowRules& rules);

  private:
    RowSink& sink_;
    RowRules rules_;
    // The last row as the last cut left it (null once anything else changed the rows), and how
    // many bytes at its start hold no line end.
    const CKovBloc* lineFreeRow_ = nullptr;
    std::uint32_t lineFree_ = 0;
};

}  // namespace korvane
