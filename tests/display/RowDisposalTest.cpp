#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordingListControl.h"
#include "RowDisposal.h"
#include "TestRecords.h"

namespace korvane {
namespace {

RowDisposal::Rows ManyRows(std::size_t count) {
    RowDisposal::Rows rows;
    for (std::size_t i = 0; i < count; ++i) {
        rows.Put(test::MakeRecord(1, event::kRxChar, test::Bytes("row"), 0));
    }
    return rows;
}

// Large batches go to the disposal's own thread, small ones are deleted at once; every row is
// deleted by the time the disposal is (LeakSanitizer and ThreadSanitizer watch this test).
TEST(RowDisposal, DeletesEveryRowHandedOverWhateverTheBatchSize) {
    RowDisposal disposal;
    for (const std::size_t count : {50'000u, 3u, 20'000u, 0u, 10'001u}) {
        disposal.Dispose(ManyRows(count));
    }
}

// A mode switch drops a large display while the next replay builds the new one at once.
TEST(RowDisposal, ModeSwitchesOfALargeDisplayKeepEveryRow) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    for (int i = 0; i < 30'000; ++i) {
        doc.AddCapturedRecord(test::MakeRecord(1 + i % 2, event::kRxChar, test::Bytes("ab\n"), i));
    }
    test::RecordingListControl control;
    CKorvaneView view(doc, control);
    for (int round = 0; round < 3; ++round) {
        view.OnExpertMode();
        view.FinishReplay();
        EXPECT_EQ(view.RowCount(), 30'000u);
        view.OnBinaryMode();
        view.FinishReplay();
        EXPECT_EQ(view.RowCount(), 30'000u);  // the ports alternate: nothing joins
    }
}

}  // namespace
}  // namespace korvane
