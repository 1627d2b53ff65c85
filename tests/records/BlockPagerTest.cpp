#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlockPager.h"
#include "CommBits.h"
#include "LargeBlocks.h"
#include "RecordStore.h"
#include "TestRecords.h"

namespace korvane {
namespace {

// Each case runs in a child process of its own: a process pages to one file for its life.
class BlockPagerTest : public testing::Test {
  protected:
    BlockPagerTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-pager-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
        }
    }
    ~BlockPagerTest() override {
        (void)::umount2(folder.c_str(), MNT_DETACH);
        std::filesystem::remove_all(folder);
    }
    // The bytes of this process's pages that belong to files, as the kernel counts them.
    [[nodiscard]] static std::uint64_t FilePagesHeld() {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t size = 0;
        std::uint64_t resident = 0;
        std::uint64_t shared = 0;
        statm >> size >> resident >> shared;
        return shared * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }

    std::filesystem::path folder;
};

constexpr std::uint64_t kMiB = 1024 * 1024;

// Blocks written, their pages dropped from the process (the file pages it holds fall by about
// their size) and read again: every byte is as it was written.
TEST_F(BlockPagerTest, BlocksKeepTheirBytesWhenTheirPagesAreDropped) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            if (BlockPager::Start(folder, 1024 * kMiB)) {
                std::_Exit(10);
            }
            constexpr int kBlocks = 40;  // 80 MiB
            std::vector<std::uint8_t*> blocks;
            const std::uint64_t before = FilePagesHeld();
            for (int b = 0; b < kBlocks; ++b) {
                auto* block =
                    static_cast<std::uint8_t*>(largeBlocks::Allocate(largeBlocks::kBlockSize));
                for (std::size_t i = 0; i < largeBlocks::kBlockSize; ++i) {
                    block[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(b));
                }
                blocks.push_back(block);
            }
            const std::uint64_t written = FilePagesHeld();
            if (BlockPager::Current()->PagedBytes() != kBlocks * largeBlocks::kBlockSize ||
                written < before + 70 * kMiB) {
                std::_Exit(11);
            }
            BlockPager::Current()->Trim();
            // The newest blocks keep their pages; the others are gone from the process.
            if (FilePagesHeld() > written - 50 * kMiB) {
                std::_Exit(12);
            }
            for (int b = 0; b < kBlocks; ++b) {
                for (std::size_t i = 0; i < largeBlocks::kBlockSize; ++i) {
                    if (blocks[static_cast<std::size_t>(b)][i] !=
                        static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(b))) {
                        std::_Exit(13);
                    }
                }
            }
            for (std::uint8_t* block : blocks) {
                largeBlocks::Free(block, largeBlocks::kBlockSize);
            }
            std::_Exit(BlockPager::Current()->PagedBytes() == 0 ? 0 : 14);
        },
        testing::ExitedWithCode(0), "");
}

// A store of a million records whose pages went to the file: every record comes back whole,
// and the pager's own watch drops pages beyond its budget as records are appended.
TEST_F(BlockPagerTest, AStoreBeyondTheBudgetGivesBackEveryRecord) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            if (BlockPager::Start(folder, 8 * kMiB)) {
                std::_Exit(10);
            }
            RecordStore store;
            constexpr std::uint64_t kRecords = 1'000'000;
            for (std::uint64_t i = 0; i < kRecords; ++i) {
                const std::string text = "record " + std::to_string(i);
                (void)store.Append(*test::MakeRecord(1 + static_cast<std::int32_t>(i % 2),
                                                     event::kRxChar, test::Bytes(text),
                                                     static_cast<std::int64_t>(i)));
            }
            // About 32 bytes of entry and 13 of bytes each: far beyond 8 MiB.
            if (BlockPager::Current()->PagedBytes() < 40 * kMiB) {
                std::_Exit(11);
            }
            BlockPager::Current()->Trim();
            for (std::uint64_t i = 0; i < kRecords; i += 997) {
                const auto record = store.Copy(i);
                const std::string text = "record " + std::to_string(i);
                if (record->port != 1 + static_cast<std::int32_t>(i % 2) ||
                    record->startTicks != static_cast<std::int64_t>(i) ||
                    record->length != text.size() ||
                    std::memcmp(record->data.get(), text.data(), text.size()) != 0) {
                    std::_Exit(12);
                }
            }
            std::_Exit(BlockPager::Current()->Trims() >= 2 ? 0 : 13);
        },
        testing::ExitedWithCode(0), "");
}

// A disk with room for two blocks: the blocks after them come from memory, said, and every block
// can be written whole (a block of the file is never written to a full disk).
TEST_F(BlockPagerTest, BlocksBeyondAFullDiskComeFromMemory) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=5m") != 0) {
                std::_Exit(0);  // no private tmpfs here: it needs root
            }
            if (BlockPager::Start(folder, 1024 * kMiB)) {
                std::_Exit(10);
            }
            std::vector<std::uint8_t*> blocks;
            for (int b = 0; b < 5; ++b) {
                auto* block =
                    static_cast<std::uint8_t*>(largeBlocks::Allocate(largeBlocks::kBlockSize));
                std::memset(block, 0x40 + b, largeBlocks::kBlockSize);
                blocks.push_back(block);
            }
            // Two blocks at most from the file (one may still wait, made ready, for the next
            // block); the others from memory, each counted.
            const std::uint64_t paged =
                BlockPager::Current()->PagedBytes() / largeBlocks::kBlockSize;
            if (paged < 1 || paged > 2 || BlockPager::Current()->Refused() != 5 - paged ||
                BlockPager::Current()->Refusal() != "No space left on device") {
                std::fprintf(stderr, "paged %llu refused %llu: %s\n",
                             static_cast<unsigned long long>(BlockPager::Current()->PagedBytes()),
                             static_cast<unsigned long long>(BlockPager::Current()->Refused()),
                             BlockPager::Current()->Refusal().c_str());
                std::_Exit(11);
            }
            for (int b = 0; b < 5; ++b) {
                if (blocks[static_cast<std::size_t>(b)][largeBlocks::kBlockSize - 1] != 0x40 + b) {
                    std::_Exit(12);
                }
                largeBlocks::Free(blocks[static_cast<std::size_t>(b)], largeBlocks::kBlockSize);
            }
            // The disk space came back: two blocks fit the file again.
            const std::uint64_t refused = BlockPager::Current()->Refused();
            void* again = largeBlocks::Allocate(largeBlocks::kBlockSize);
            void* more = largeBlocks::Allocate(largeBlocks::kBlockSize);
            std::_Exit(BlockPager::Current()->PagedBytes() == 2 * largeBlocks::kBlockSize &&
                               BlockPager::Current()->Refused() == refused && again != nullptr &&
                               more != nullptr
                           ? 0
                           : 13);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvane
