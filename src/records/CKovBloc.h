#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

// One captured item: what one wake-up of a channel's capture thread learned from its port (event
// mask, line errors and status block, modem lines, the bytes read), stamped with the tick counter.
// The fields are plain members: the capture thread fills them, the display and the file code read
// them. Records reach the document once filled and are never changed there; the display joins and
// cuts its own copies.
class CKovBloc {
  public:
    // The bytes received with this event; null when the record carries none. The buffer may be
    // longer than `length` after a split or a join: only the first `length` bytes count. Give it
    // bytes through SetData, which keeps count of the buffer's room.
    std::unique_ptr<std::uint8_t[]> data;
    std::uint32_t length = 0;

  private:
    std::uint32_t capacity_ = 0;  // bytes `data` has room for (in what would be padding)

  public:
    std::string warning;
    std::int32_t port = 0;  // COM port number of the capturing port
    // The port's status block: flags word, input and output queue counts.
    std::uint32_t comStatFlags = 0;
    std::uint32_t inQueue = 0;
    std::uint32_t outQueue = 0;
    std::uint32_t modemStatus = 0;
    std::uint32_t eventMask = 0;
    std::uint32_t errorMask = 0;
    std::int64_t startTicks = 0;
    std::int64_t endTicks = 0;  // time of the last piece joined in; never stored

    // Where a copy came from when it came out of a RecordStore: the record's number there, and
    // where the copy's bytes lie among the store's (null when they are not one run of them).
    // Copies, joins and cuts keep both up to date; the display uses them to keep rows compact.
    static constexpr std::uint64_t kNotStored = ~std::uint64_t{0};
    // The warning of a piece cut off a record.
    static constexpr const char* kSplitWarning = "SBB";
    // The start of the warning of a record that tells its port went away ("Port lost: ...").
    static constexpr std::string_view kPortLost = "Port lost";
    [[nodiscard]] bool TellsPortLost() const { return warning.starts_with(kPortLost); }
    std::uint64_t storedNumber = kNotStored;
    const std::uint8_t* storedBytes = nullptr;

    // Stamped with the current tick counter; no bytes, empty warning, every mask and count 0.
    CKovBloc();
    // Stamped with the given tick value instead of the counter.
    explicit CKovBloc(std::int64_t ticks);
    // Copies every field; the copy owns a buffer of exactly `length` bytes, or none when the
    // source holds no bytes.
    CKovBloc(const CKovBloc& other);
    CKovBloc& operator=(const CKovBloc&) = delete;
    CKovBloc(CKovBloc&&) noexcept = default;
    CKovBloc& operator=(CKovBloc&&) noexcept = default;
    ~CKovBloc() = default;

    // Records live in RecordSlots: large blocks, not one heap allocation each.
    [[nodiscard]] static void* operator new(std::size_t size);
    static void operator delete(void* record, std::size_t size) noexcept;

    [[nodiscard]] std::unique_ptr<CKovBloc> Clone() const;

    // Replaces the bytes with a copy of `count` bytes; a count of 0 leaves an empty, non-null
    // buffer. The bytes are no longer the store's (storedBytes becomes null).
    void SetData(const std::uint8_t* bytes, std::uint32_t count);
    // The same, in the buffer the record has when it has room for them.
    void AssignData(const std::uint8_t* bytes, std::uint32_t count);

    // True when `next` may be joined onto this record: same port, and both event masks are
    // exactly "character received", alone or with "event character received".
    [[nodiscard]] bool CanAppend(const CKovBloc& next) const;
    // Joins the bytes and warning of `next` onto this record; endTicks becomes next's startTicks.
    // The buffer grows by doubling, so that joining many records onto one row costs time in
    // proportion to the bytes joined.
    void Append(const CKovBloc& next);
    // Cuts the bytes at `position`; the returned piece holds the bytes from there on, carries the
    // warning "SBB" and this record's endTicks as its time. Null (and nothing changed) when there
    // are no bytes or the position is not below `length`.
    [[nodiscard]] std::unique_ptr<CKovBloc> SplitAt(std::uint32_t position);
    // Splits right after the first line end (CR or LF, or two of them in a row) when bytes follow
    // it; null otherwise.
    [[nodiscard]] std::unique_ptr<CKovBloc> SplitAfterLineEnd();

    // The texts of the Event, Error, State, Hexa and Text columns.
    [[nodiscard]] std::string GetEventText() const;
    [[nodiscard]] std::string GetErrorText() const;
    [[nodiscard]] std::string GetStateText() const;
    [[nodiscard]] std::string GetHexText() const;
    [[nodiscard]] std::string GetAsciiText() const;
    // The same texts appended to `text`, for callers that put a row together.
    void AppendEventText(std::string& text) const;
    void AppendErrorText(std::string& text) const;
    void AppendStateText(std::string& text) const;
    void AppendHexText(std::string& text) const;
    void AppendAsciiText(std::string& text) const;
    // What the Text cell shows for `byte`: itself when printable, else a full stop.
    [[nodiscard]] static char TextCellChar(std::uint8_t byte);

    [[nodiscard]] bool HasBytes() const { return data != nullptr && length != 0; }

  private:
    // The text one of the Append...Text members makes, as a string of its own.
    [[nodiscard]] std::string Rendered(void (CKovBloc::*append)(std::string&) const) const;
};

}  // namespace korvane
