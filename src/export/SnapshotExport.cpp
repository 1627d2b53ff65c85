/*
 * Copies a snapshot's records one by one into a pcapng exporter and then finishes it, reusing one
 * record object throughout.
 */
#include "SnapshotExport.h"

#include "CKovBloc.h"
#include "RecordSnapshot.h"
#include "RecordStore.h"

namespace korvane {

void ExportSnapshot(const RecordSnapshot& snapshot, const PcapngExport::Setup& setup,
                    ByteSink& sink) {
    PcapngExport exporter(sink, setup);
    CKovBloc record(0);
    // `end` is exclusive, and numbers passed on restart at 0.
    for (std::uint64_t number = snapshot.first; number < snapshot.end; ++number) {
        snapshot.store->CopyInto(number, record);
        exporter.Add(number - snapshot.first, record);
    }
    exporter.Finish();
}

}  // namespace korvane
