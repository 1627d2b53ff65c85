/*
 * Reads the records of a capture file in sequence: ReadTag gives the schema of the record that
 * follows, and the body is then read by that schema, either whole into a CKovBloc or in two steps
 * into a RecordView. A body has no overall length, so each read must consume exactly its fields,
 * even unwanted ones, or the next tag is looked for in the wrong place. Class entries and records
 * share one numbering, kept in entryCount_, by which later tags name their class.
 */
#include "RecordStreamReader.h"

#include <algorithm>
#include <new>

#include "ByteReader.h"
#include "CaptureFileError.h"
#include "CaptureFileFormat.h"
#include "Utf8.h"

namespace korvane {

namespace {

using Cause = CaptureFileError::Cause;
using namespace captureFile;

// UTF-16 units to the 8-bit text that records hold (UTF-8 on this system); an unpaired surrogate
// becomes '?'.
std::string WideToText(const std::uint8_t* units, std::uint64_t count) {
    std::string text;
    text.reserve(count);
    auto unitAt = [units](std::uint64_t i) -> std::uint32_t {
        // Put together from single bytes, low byte first, so the units need no alignment.
        return units[2 * i] | (static_cast<std::uint32_t>(units[2 * i + 1]) << 8);
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t code = unitAt(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the second unit is used
            // up as well.
            code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = '?';
        }
        AppendUtf8(text, code);
    }
    return text;
}

}  // namespace

// Returns the schema of the record behind the tag. Records must be counted too: if the class entry
// is number 1, its record is 2 and the next record 3, so a second class entry at that point would
// be number 4.
std::uint16_t RecordStreamReader::ReadTag(CaptureFileInfo& info) {
    const std::uint64_t tagOffset = in_.Offset();
    const std::uint16_t tag = in_.U16();
    std::uint64_t classIndex = 0;
    if (tag == kNewClassTag) {
        return ReadClassEntry(tagOffset, info);
    }
    // The long form, with a 32-bit index and a class bit of its own.
    if (tag == kBigObjectTag) {
        const std::uint32_t bigTag = in_.U32();
        if ((bigTag & kBigClassTag) == 0) {
            throw CaptureFileError(Cause::BadIndex, tagOffset, "reference to an earlier object");
        }
        classIndex = bigTag & ~kBigClassTag;
    } else if ((tag & kClassTag) != 0) {
        classIndex = tag & ~kClassTag;
    } else {
        throw CaptureFileError(Cause::BadIndex, tagOffset,
                               tag == kNullTag ? "null object" : "reference to an earlier object");
    }
    const auto entry = classes_.find(classIndex);
    if (entry == classes_.end()) {
        throw CaptureFileError(Cause::BadIndex, tagOffset,
                               "no class entry " + std::to_string(classIndex));
    }
    ++entryCount_;  // the record's own number
    return entry->second;
}

std::unique_ptr<CKovBloc> RecordStreamReader::ReadRecord(std::uint16_t schema) {
    auto record = std::make_unique<CKovBloc>(std::int64_t{0});
    ReadRecordInto(schema, *record);
    return record;
}

// Inlined in both readers: a call per record costs the load a tenth of its time.
[[gnu::always_inline]] inline void RecordStreamReader::ReadAfterBytes(std::uint16_t schema,
                                                                      AfterBytes& fields,
                                                                      std::string* warning) {
    // A schema above the current one is read with the current layout. A body of schema 3, for
    // example, has the status, masks, text and four skipped bytes, but neither modem status nor
    // time, which keep the initial values of AfterBytes.
    const unsigned s = std::min<unsigned>(schema, kCurrentSchema);
    if (s >= 1) {
        fields.comStatFlags = in_.U32();
        fields.inQueue = in_.U32();
        fields.outQueue = in_.U32();
        fields.eventMask = in_.U32();
        fields.errorMask = in_.U32();
    }
    if (s >= 2) {
        if (warning != nullptr) {
            *warning = ReadText();
        } else {
            // The text must still be passed over to reach the fields behind it.
            SkipText();
        }
    }
    // Four bytes that no field takes; without the skip they would be read as the modem status or,
    // in schema 3, as the next tag.
    if (s >= 3 && s <= 5) {
        in_.Skip(4);
    }
    if (s >= 4) {
        fields.modemStatus = in_.U32();
    }
    if (s >= 5) {
        fields.startTicks = in_.I64();
    }
}

void RecordStreamReader::ReadRecordInto(std::uint16_t schema, CKovBloc& into) {
    into.port = in_.I32();
    const std::uint32_t length = in_.U32();
    // Taken before the bytes are read, so that the error names where they begin.
    const std::uint64_t dataOffset = in_.Offset();
    const std::uint8_t* bytes = in_.Bytes(length);  // never allocates more than the file holds
    try {
        // Must come before the next read, which may move the window that bytes points into.
        into.AssignData(bytes, length);
    } catch (const std::bad_alloc&) {
        throw CaptureFileError(Cause::OutOfMemory, dataOffset);
    }
    AfterBytes fields;
    // The record may be one used before, and schemas 0 and 1 have no text to replace its old
    // warning.
    into.warning.clear();
    ReadAfterBytes(schema, fields, &into.warning);
    into.comStatFlags = fields.comStatFlags;
    into.inQueue = fields.inQueue;
    into.outQueue = fields.outQueue;
    into.eventMask = fields.eventMask;
    into.errorMask = fields.errorMask;
    into.modemStatus = fields.modemStatus;
    into.startTicks = fields.startTicks;
    // The file holds no end time.
    into.endTicks = fields.startTicks;
}

// The first step for a view: data points into the reader's window, so the caller must be done with
// it before calling ReadRecordRest.
void RecordStreamReader::ReadRecordBytes(RecordView& view) {
    view.port = in_.I32();
    view.length = in_.U32();
    view.data = in_.Bytes(view.length);
    if (view.length == 0) {
        view.data = nullptr;
    }
}

void RecordStreamReader::ReadRecordRest(std::uint16_t schema, RecordView& view) {
    view.data = nullptr;  // the window may move now
    AfterBytes fields;
    // Reads all the fields to get past them, though the view takes just two.
    ReadAfterBytes(schema, fields, nullptr);
    view.errorMask = fields.errorMask;
    view.startTicks = fields.startTicks;
}

std::uint16_t RecordStreamReader::ReadClassEntry(std::uint64_t tagOffset, CaptureFileInfo& info) {
    const std::uint16_t schema = in_.U16();
    const std::uint16_t nameLength = in_.U16();
    const std::uint8_t* name = in_.Bytes(nameLength);
    const std::string_view nameText(reinterpret_cast<const char*>(name), nameLength);
    if (nameText != kClassName) {
        // The name comes from the file and may be up to 65535 bytes long, so the message takes at
        // most 64.
        throw CaptureFileError(Cause::BadClass, tagOffset,
                               "class " + std::string(nameText.substr(0, 64)));
    }
    // The class takes its number before its first record does; the file's info keeps the schema of
    // the first class entry only.
    classes_.emplace(++entryCount_, schema);
    if (!info.recordSchema) {
        info.recordSchema = schema;
    }
    ++entryCount_;  // the record's own number
    return schema;
}

// The prefix widens by escapes from 8 to 16, 32 and 64 bits: 300 is the escape byte and a 16-bit
// 300, while 70000 is the escape byte, 0xFFFF and a 32-bit 70000.
std::uint64_t RecordStreamReader::ReadTextLength(bool& wide) {
    const std::uint64_t prefixOffset = in_.Offset();
    const std::uint8_t length8 = in_.U8();
    if (length8 != kTextEscape8) {
        return length8;
    }
    const std::uint16_t length16 = in_.U16();
    if (length16 == kWideTextMark) {
        if (wide) {
            throw CaptureFileError(Cause::BadText, prefixOffset, "wide text marked twice");
        }
        wide = true;
        // The mark is followed by a whole new prefix, now counting 16-bit units; as a second mark
        // throws, this recurses once at most.
        return ReadTextLength(wide);
    }
    if (length16 != 0xFFFF) {
        return length16;
    }
    const std::uint32_t length32 = in_.U32();
    if (length32 != 0xFFFFFFFF) {
        return length32;
    }
    return in_.U64();
}

std::string RecordStreamReader::ReadText() {
    bool wide = false;
    const std::uint64_t length = ReadTextLength(wide);
    if (wide) {
        // Divides instead of doubling the length, since a length of 2^63 times 2 would wrap to 0
        // and pass.
        if (length > in_.Remaining() / 2) {
            throw CaptureFileError(Cause::EndOfFile, in_.Offset());
        }
        return WideToText(in_.Bytes(length * 2), length);
    }
    const std::uint8_t* chars = in_.Bytes(length);
    return std::string(reinterpret_cast<const char*>(chars), length);
}

// Must consume the same bytes as ReadText, but builds no string.
void RecordStreamReader::SkipText() {
    bool wide = false;
    const std::uint64_t length = ReadTextLength(wide);
    if (wide) {
        if (length > in_.Remaining() / 2) {
            throw CaptureFileError(Cause::EndOfFile, in_.Offset());
        }
        in_.Skip(length * 2);
    } else {
        in_.Skip(length);
    }
}

}  // namespace korvane
