#pragma once

#include <cstdint>
#include <string>

#include "CKovBloc.h"
#include "CaptureFileFormat.h"
#include "LineSettingsAccess.h"

// How counts, texts and record bodies are laid out in a capture file, for any writer with the
// methods U8, U16, U32, U64, I32, I64 and Bytes (ByteWriter to a sink, VectorWriter to memory).
namespace korvane::recordEncoding {

template <class Out>
void WriteCount(Out& out, std::uint64_t count) {
    using namespace captureFile;
    if (count < kCountEscape16) {
        out.U16(static_cast<std::uint16_t>(count));
        return;
    }
    out.U16(kCountEscape16);
    if (count < kCountEscape32) {
        out.U32(static_cast<std::uint32_t>(count));
        return;
    }
    out.U32(kCountEscape32);
    out.U64(count);
}

template <class Out>
void WriteText(Out& out, const std::string& text) {
    using namespace captureFile;
    const std::uint64_t length = text.size();
    if (length < kTextEscape8) {
        out.U8(static_cast<std::uint8_t>(length));
    } else {
        out.U8(kTextEscape8);
        if (length < kWideTextMark) {
            out.U16(static_cast<std::uint16_t>(length));
        } else {
            out.U16(0xFFFF);
            if (length < 0xFFFFFFFF) {
                out.U32(static_cast<std::uint32_t>(length));
            } else {
                out.U32(0xFFFFFFFF);
                out.U64(length);
            }
        }
    }
    out.Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The body of one record in the current schema.
template <class Out>
void WriteRecordBody(Out& out, const CKovBloc& record) {
    const std::uint32_t length = record.data ? record.length : 0;
    out.I32(record.port);
    out.U32(length);
    out.Bytes(record.data.get(), length);
    out.U32(record.comStatFlags);
    out.U32(record.inQueue);
    out.U32(record.outQueue);
    out.U32(record.eventMask);
    out.U32(record.errorMask);
    WriteText(out, record.warning);
    out.U32(record.modemStatus);
    out.I64(record.startTicks);
}

// The tag ahead of a record body: the class entry for the first record of a file, a reference to
// it for every later one.
template <class Out>
void WriteRecordTag(Out& out, bool first) {
    using namespace captureFile;
    if (first) {
        out.U16(kNewClassTag);
        out.U16(kCurrentSchema);
        out.U16(static_cast<std::uint16_t>(kClassName.size()));
        out.Bytes(reinterpret_cast<const std::uint8_t*>(kClassName.data()), kClassName.size());
    } else {
        out.U16(kClassTag | 1);  // the class entry is entry number 1
    }
}

// The header up to the record count: version 2, both channels' line settings, the counter
// frequency.
template <class Out>
void WriteHeader(Out& out, const LineSettingsAccess& lines, std::int64_t counterFrequency) {
    out.U32(captureFile::kCurrentVersion);
    for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
        const LineSettings settings = lines.GetLineSettings(channel);
        out.U32(settings.baudRate);
        out.U8(settings.byteSize);
        out.U8(settings.parity);
        out.U8(settings.stopBits);
    }
    out.I64(counterFrequency);
}

}  // namespace korvane::recordEncoding
