#include "CaptureFileWriter.h"

#include <mutex>

#include "ByteWriter.h"
#include "CKorvaneDoc.h"
#include "CaptureFileFormat.h"
#include "LineSettingsAccess.h"

namespace korvane {

namespace {

using namespace captureFile;

void WriteCount(ByteWriter& out, std::uint64_t count) {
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

void WriteText(ByteWriter& out, const std::string& text) {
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

void WriteRecord(ByteWriter& out, const CKovBloc& record) {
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

}  // namespace

void CaptureFileWriter::Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                              ByteSink& sink) {
    const std::lock_guard lock(doc.documentLock);
    ByteWriter out(sink);
    out.U32(kCurrentVersion);
    for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
        const LineSettings settings = lines.GetLineSettings(channel);
        out.U32(settings.baudRate);
        out.U8(settings.byteSize);
        out.U8(settings.parity);
        out.U8(settings.stopBits);
    }
    out.I64(doc.counterFrequency);
    WriteCount(out, doc.allRecords.size());
    bool first = true;
    for (const auto& record : doc.allRecords) {
        if (first) {
            out.U16(kNewClassTag);
            out.U16(kCurrentSchema);
            out.U16(static_cast<std::uint16_t>(kClassName.size()));
            out.Bytes(reinterpret_cast<const std::uint8_t*>(kClassName.data()), kClassName.size());
            first = false;
        } else {
            out.U16(kClassTag | 1);  // the class entry is entry number 1
        }
        WriteRecord(out, *record);
    }
    out.Flush();
}

}  // namespace korvane
