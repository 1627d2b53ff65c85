#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Large blocks kept as pages of an unnamed file instead of memory, so that a capture of weeks
// holds a bounded working set: the kernel writes the blocks' pages to the file, and a thread of
// the pager drops the pages of all but the newest blocks from the process whenever the file's
// pages it holds pass their budget; a page read again comes back from the file (or the kernel's
// cache of it). A block's address never changes while it lives, so that whoever holds it reads
// and writes it as ever. Space is reserved on the disk as a block is made, so that a block is
// never written to a full disk; a block that cannot be placed in the file (disk full, a file
// system without reservation) is left for memory to give.
class BlockPager {
  public:
    // Blocks are paged from now on to an unnamed file in `directory`, which goes with the
    // process, and the file's pages held at once are kept to about `residentBudget` bytes. Once
    // a pager has begun, its file stays for the process's life: a later call only changes the
    // budget. Says why when no such file can be made there.
    [[nodiscard]] static std::optional<std::string> Start(const std::filesystem::path& directory,
                                                          std::size_t residentBudget);
    // The pager that makes blocks now, or null when blocks come from memory.
    [[nodiscard]] static BlockPager* Current();
    // Blocks are made in memory from now on; blocks already in the file stay there until freed.
    static void Stop();

    // A block of `size` bytes in the file; null when it cannot be placed there.
    [[nodiscard]] void* Allocate(std::size_t size);
    // Gives back a block if it is one of the file's (true); false for any other block.
    [[nodiscard]] static bool Free(void* block) noexcept;

    // Drops the pages of every block but the newest few now.
    void Trim();
    // The bytes of the blocks in the file, and how many times their pages were dropped.
    [[nodiscard]] std::uint64_t PagedBytes() const;
    [[nodiscard]] std::uint64_t Trims() const;
    // How many blocks the file could not take (and memory gave), and why the last one could not
    // ("No space left on device").
    [[nodiscard]] std::uint64_t Refused() const;
    [[nodiscard]] std::string Refusal() const;

    BlockPager(const BlockPager&) = delete;
    BlockPager& operator=(const BlockPager&) = delete;
    ~BlockPager();

  private:
    struct Block {
        std::uint64_t offset;
        std::size_t size;
        std::uint64_t serial;  // the order blocks were made in
    };

    // A block of the file that nobody holds yet.
    struct Placed {
        void* address;
        std::uint64_t offset;
        std::size_t size;
    };

    BlockPager(int file, std::size_t residentBudget);
    // A block of `size` bytes placed in the file, reserved on the disk and mapped; none (and
    // `error` says why) when the file cannot take it. Takes the lock only to choose its place.
    [[nodiscard]] std::optional<Placed> Place(std::size_t size, int& error);
    // A block made ready by the watch, for a block of the common size; none when there is none
    // (the lock held, waited on while the watch makes one).
    [[nodiscard]] std::optional<Placed> TakeReady(std::size_t size,
                                                  std::unique_lock<std::mutex>& lock);
    void Watch();
    // A block could not be placed in the file for `error` (mutex_ held).
    void Refuse(int error) noexcept;
    // The bytes of this process's pages that belong to files, as the kernel counts them.
    [[nodiscard]] static std::uint64_t FilePagesResident();

    const int file_;
    std::size_t budget_;  // guarded by mutex_
    mutable std::mutex mutex_;
    std::map<std::uintptr_t, Block> blocks_;  // by address; guarded by mutex_
    std::vector<std::uint64_t> spare_;        // offsets of freed blocks of the common size
    std::vector<Placed> ready_;               // blocks made ready by the watch
    bool preparing_ = false;                  // the watch is making a block ready
    std::condition_variable readied_;
    std::uint64_t end_ = 0;  // the file's length
    std::uint64_t serial_ = 0;
    std::uint64_t pagedBytes_ = 0;
    std::uint64_t trims_ = 0;
    std::uint64_t refused_ = 0;
    std::string refusal_;
    // What the process held of files (its programs and libraries) when paging began.
    std::uint64_t baseline_ = 0;
    std::condition_variable wake_;
    bool stop_ = false;  // guarded by mutex_
    std::thread watcher_;
};

}  // namespace korvane
