#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "CKovBloc.h"
#include "CaptureFileInfo.h"
#include "RecordView.h"

namespace korvane {

class ByteReader;

// Reads the object entries of a capture file's record stream one at a time: the tag of each entry
// (with the class entry of the record class) and the record body in the schema the class entry
// gave. Damaged entries throw CaptureFileError with the offset where the entry went wrong.
class RecordStreamReader {
  public:
    explicit RecordStreamReader(ByteReader& in) : in_(in) {}

    // Reads one object entry's tag and returns the schema of the record that follows.
    [[nodiscard]] std::uint16_t ReadTag(CaptureFileInfo& info);
    // Reads one record body written with `schema` into a new record.
    [[nodiscard]] std::unique_ptr<CKovBloc> ReadRecord(std::uint16_t schema);
    // The same into a record read before, whose buffer is used again when it has room.
    void ReadRecordInto(std::uint16_t schema, CKovBloc& record);
    // A record body read as what cutting frames needs of it, without making a record, in two
    // steps: its port and bytes, which stay valid only until the next read (reading the fields
    // after them may move the window they are in), then its line errors and stamp.
    void ReadRecordBytes(RecordView& view);
    void ReadRecordRest(std::uint16_t schema, RecordView& view);

  private:
    // The fields after a record's bytes, as its schema has them (0 where it has none).
    struct AfterBytes {
        std::uint32_t comStatFlags = 0;
        std::uint32_t inQueue = 0;
        std::uint32_t outQueue = 0;
        std::uint32_t eventMask = 0;
        std::uint32_t errorMask = 0;
        std::uint32_t modemStatus = 0;
        std::int64_t startTicks = 0;
    };
    // Reads them field by field, so that a file that ends among them is said to end at the
    // field that is missing; the warning goes to `warning`, or is stepped over when it is null.
    void ReadAfterBytes(std::uint16_t schema, AfterBytes& fields, std::string* warning);
    std::uint16_t ReadClassEntry(std::uint64_t tagOffset, CaptureFileInfo& info);
    [[nodiscard]] std::uint64_t ReadTextLength(bool& wide);
    [[nodiscard]] std::string ReadText();
    void SkipText();

    ByteReader& in_;
    std::uint64_t entryCount_ = 0;  // entries are numbered from 1 as the stream goes
    // The schema of each class entry, by its entry number: looked up once per record.
    std::unordered_map<std::uint64_t, std::uint16_t> classes_;
};

}  // namespace korvane
