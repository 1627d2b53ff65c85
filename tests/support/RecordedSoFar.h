#pragma once

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileStream.h"
#include "CaptureRecovery.h"
#include "StoredLineSettings.h"

namespace korvane::test {

// The bytes of every record of a complete capture file, in order; with `records`, how many
// records it holds.
inline std::string BytesOfCapture(const std::filesystem::path& file,
                                  std::size_t* records = nullptr) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    CaptureFile::Open(file, doc, lines);
    std::string bytes;
    for (const auto& record : doc.allRecords) {
        if (record->data) {
            bytes.append(record->data.get(), record->data.get() + record->length);
        }
    }
    if (records != nullptr) {
        *records = doc.allRecords.size();
    }
    return bytes;
}

// What a complete capture file's records hold against the pattern in which byte i is i % 251,
// read a record at a time so that a capture of any size is checked in little memory: all their
// bytes, how many of them follow the pattern before the first that does not, and the records.
struct PatternCheck {
    std::size_t bytes = 0;
    std::size_t pattern = 0;
    std::size_t records = 0;
};
inline PatternCheck CheckPatternCapture(const std::filesystem::path& file) {
    CaptureFileStream stream(file);
    CKovBloc record(0);
    PatternCheck check;
    bool broken = false;
    while (stream.NextInto(record)) {
        ++check.records;
        for (std::uint32_t i = 0; record.data && i < record.length; ++i) {
            broken = broken || record.data[i] != static_cast<std::uint8_t>(check.bytes % 251);
            check.pattern += broken ? 0 : 1;
            ++check.bytes;
        }
    }
    return check;
}

// The bytes of the complete records that a recording still in progress (`partial`) holds so
// far, read through a recovered copy at `copy`; empty while the file cannot be read as one.
inline std::string RecordedSoFar(const std::filesystem::path& partial,
                                 const std::filesystem::path& copy) {
    try {
        CaptureRecovery(partial).WriteTo(copy);
        return BytesOfCapture(copy);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace korvane::test
