#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "CKovBloc.h"

namespace korvane {
namespace {

// Records made and deleted on several threads at once, as capture threads, the window and the
// row disposal do: every record keeps what was written into it, no two live records share a
// slot, and freed slots serve later records.
TEST(RecordSlots, RecordsOfManyThreadsKeepTheirFieldsAndNeverShareASlot) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 50'000;
    std::vector<std::vector<std::unique_ptr<CKovBloc>>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            auto& mine = made[static_cast<std::size_t>(t)];
            for (int i = 0; i < kRecords; ++i) {
                auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i));
                record->port = t;
                record->inQueue = static_cast<std::uint32_t>(i);
                mine.push_back(std::move(record));
                if (i % 3 == 0) {
                    mine.pop_back();  // some go at once, and their slots come back
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<const CKovBloc*> slots;
    for (int t = 0; t < kThreads; ++t) {
        for (const auto& record : made[static_cast<std::size_t>(t)]) {
            EXPECT_EQ(record->port, t);
            EXPECT_EQ(record->inQueue, static_cast<std::uint32_t>(record->startTicks));
            EXPECT_TRUE(slots.insert(record.get()).second);
        }
    }
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(kThreads) * (kRecords - (kRecords + 2) / 3));
}

}  // namespace
}  // namespace korvane
