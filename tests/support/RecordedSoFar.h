#pragma once

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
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
