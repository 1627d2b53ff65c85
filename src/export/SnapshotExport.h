#pragma once

#include "PcapngExport.h"

namespace korvane {

class ByteSink;
struct RecordSnapshot;

// The records of a capture taken at one moment, written as pcapng for Wireshark: the window's
// File > Export of a capture in memory. The snapshot is read outside the document's lock.
void ExportSnapshot(const RecordSnapshot& snapshot, const PcapngExport::Setup& setup,
                    ByteSink& sink);

}  // namespace korvane
