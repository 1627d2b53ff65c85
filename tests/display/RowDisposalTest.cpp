#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordStore.h"
#include "RecordingListControl.h"
#include "RowDisposal.h"
#include "TestRecords.h"

namespace korvane {
namespace {

// Which thread deleted each batch of rows handed over: a batch's rows go with its store, which
// says so as it goes.
class Deletions {
  public:
    RowDisposal::Rows Batch(std::size_t index, std::size_t count) {
        RowDisposal::Rows rows;
        rows.SetStore(std::shared_ptr<const RecordStore>(
            new RecordStore, [this, index](const RecordStore* store) {
                {
                    const std::lock_guard lock(mutex_);
                    threads_.emplace(index, std::this_thread::get_id());
                }
                delete store;
            }));
        for (std::size_t i = 0; i < count; ++i) {
            rows.Put(test::MakeRecord(1, event::kRxChar, test::Bytes("row"), 0));
        }
        return rows;
    }
    // The thread that deleted batch `index`; none while it is not deleted.
    [[nodiscard]] std::optional<std::thread::id> DeletedBy(std::size_t index) const {
        const std::lock_guard lock(mutex_);
        const auto found = threads_.find(index);
        return found == threads_.end() ? std::nullopt : std::optional(found->second);
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::size_t, std::thread::id> threads_;
};

// Small batches are deleted at once on the caller's thread; large ones on the disposal's own
// thread, and every one by the time the disposal is gone.
TEST(RowDisposal, SmallBatchesGoAtOnceLargeOnesOnTheDisposalsThreadAllBeforeItEnds) {
    const std::thread::id caller = std::this_thread::get_id();
    // The last batch is large enough that its deletion is still going on as the disposal ends.
    const std::size_t counts[] = {50'000, 3, 20'000, 0, 10'000, 10'001, 200'000};
    Deletions deletions;
    {
        RowDisposal disposal;
        for (std::size_t i = 0; i < std::size(counts); ++i) {
            disposal.Dispose(deletions.Batch(i, counts[i]));
            if (counts[i] <= 10'000) {
                EXPECT_EQ(deletions.DeletedBy(i), caller) << counts[i] << " rows";
            }
        }
    }
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const auto deletedBy = deletions.DeletedBy(i);
        ASSERT_TRUE(deletedBy.has_value()) << counts[i] << " rows were never deleted";
        EXPECT_EQ(*deletedBy == caller, counts[i] <= 10'000) << counts[i] << " rows";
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
