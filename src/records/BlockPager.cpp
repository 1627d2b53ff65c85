#include "BlockPager.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

namespace korvane {

namespace {

// The newest blocks keep their pages: the ends of the arrays being appended to.
constexpr std::size_t kKeptBlocks = 8;
// Blocks the watch keeps ready to hand out.
constexpr std::size_t kReadyBlocks = 2;
constexpr auto kWatchPeriod = std::chrono::milliseconds(20);
constexpr std::size_t kCommonSize = std::size_t{2} * 1024 * 1024;

std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<BlockPager>& Instance() {
    static std::unique_ptr<BlockPager> instance;
    return instance;
}
std::atomic<BlockPager*> current{nullptr};
std::atomic<BlockPager*> any{nullptr};

std::size_t PageRounded(std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// An unnamed file in `directory`: one that no name reaches, gone with the process.
int UnnamedFile(const std::filesystem::path& directory, std::string& error) {
    int file = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0) {
        return file;
    }
    std::string name = (directory / "korvane-pages-XXXXXX").string();
    file = ::mkostemp(name.data(), O_CLOEXEC);
    if (file < 0) {
        error = "cannot make a file for the capture's pages in " + directory.string() + ": " +
                std::strerror(errno);
        return -1;
    }
    (void)::unlink(name.c_str());
    return file;
}

}  // namespace

std::optional<std::string> BlockPager::Start(const std::filesystem::path& directory,
                                             std::size_t residentBudget) {
    const std::lock_guard guard(InstanceMutex());
    auto& instance = Instance();
    if (!instance) {
        std::string error;
        const int file = UnnamedFile(directory, error);
        if (file < 0) {
            return error;
        }
        instance.reset(new BlockPager(file, residentBudget));
        any.store(instance.get());
    } else {
        const std::lock_guard lock(instance->mutex_);
        instance->budget_ = residentBudget;
    }
    current.store(instance.get());
    return std::nullopt;
}

BlockPager* BlockPager::Current() {
    return current.load(std::memory_order_acquire);
}

void BlockPager::Stop() {
    current.store(nullptr);
}

BlockPager::BlockPager(int file, std::size_t residentBudget)
    : file_(file), budget_(residentBudget), baseline_(FilePagesResident()) {
    watcher_ = std::thread([this] { Watch(); });
}

BlockPager::~BlockPager() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    for (const auto& [address, block] : blocks_) {
        (void)::munmap(reinterpret_cast<void*>(address), block.size);
    }
    for (const Placed& block : ready_) {
        (void)::munmap(block.address, block.size);
    }
    ::close(file_);
}

std::optional<BlockPager::Placed> BlockPager::Place(std::size_t size, int& error) {
    std::uint64_t offset = 0;
    {
        const std::lock_guard lock(mutex_);
        if (size == kCommonSize && !spare_.empty()) {
            offset = spare_.back();
            spare_.pop_back();
        } else {
            offset = end_;
            end_ += size;
        }
    }
    // Reserved on the disk now, so that writing the pages later can never meet a full disk.
    void* block = MAP_FAILED;
    if (::fallocate(file_, 0, static_cast<off_t>(offset), static_cast<off_t>(size)) == 0) {
        block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file_,
                       static_cast<off_t>(offset));
    }
    if (block == MAP_FAILED) {
        error = errno;
        const std::lock_guard lock(mutex_);
        if (size == kCommonSize) {
            try {
                spare_.push_back(offset);  // for the next try; a hole in the file meanwhile
            } catch (const std::bad_alloc&) {
                // The range stays unused: the file only grows further.
            }
        }
        return std::nullopt;
    }
    return Placed{block, offset, size};
}

void* BlockPager::Allocate(std::size_t size) {
    size = PageRounded(size);
    std::unique_lock lock(mutex_);
    std::optional<Placed> placed = TakeReady(size, lock);
    int error = 0;
    if (!placed) {
        lock.unlock();
        placed = Place(size, error);
        lock.lock();
        if (!placed) {
            // The watch may have taken the room meanwhile for a block it makes ready.
            placed = TakeReady(size, lock);
        }
    }
    if (!placed) {
        Refuse(error);
        return nullptr;
    }
    try {
        blocks_.emplace(reinterpret_cast<std::uintptr_t>(placed->address),
                        Block{placed->offset, size, serial_++});
    } catch (const std::bad_alloc&) {
        (void)::munmap(placed->address, size);
        return nullptr;
    }
    pagedBytes_ += size;
    return placed->address;
}

std::optional<BlockPager::Placed> BlockPager::TakeReady(std::size_t size,
                                                        std::unique_lock<std::mutex>& lock) {
    if (size != kCommonSize) {
        return std::nullopt;
    }
    // A block the watch is making is ready in a moment (it does not wait for anything else).
    readied_.wait(lock, [this] { return !preparing_; });
    if (ready_.empty()) {
        return std::nullopt;
    }
    // Made ready by the watch, so that whoever appends never waits for the disk.
    const Placed placed = ready_.back();
    ready_.pop_back();
    wake_.notify_one();
    return placed;
}

bool BlockPager::Free(void* block) noexcept {
    BlockPager* pager = any.load(std::memory_order_acquire);
    if (pager == nullptr) {
        return false;
    }
    const std::lock_guard lock(pager->mutex_);
    const auto found = pager->blocks_.find(reinterpret_cast<std::uintptr_t>(block));
    if (found == pager->blocks_.end()) {
        return false;
    }
    const Block freed = found->second;
    pager->blocks_.erase(found);
    (void)::munmap(block, freed.size);
    // The disk space goes back at once; the range is reserved again when it is used again.
    (void)::fallocate(pager->file_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                      static_cast<off_t>(freed.offset), static_cast<off_t>(freed.size));
    if (freed.size == kCommonSize) {
        try {
            pager->spare_.push_back(freed.offset);
        } catch (const std::bad_alloc&) {
            // The range stays unused: the file only grows further.
        }
    }
    pager->pagedBytes_ -= freed.size;
    return true;
}

void BlockPager::Trim() {
    // Block by block under the lock, so that no block is freed (and its addresses given to
    // somebody else) while its pages are dropped.
    std::unique_lock lock(mutex_);
    if (blocks_.size() <= kKeptBlocks) {
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uintptr_t>> order;
    try {
        order.reserve(blocks_.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const auto& [address, block] : blocks_) {
        order.emplace_back(block.serial, address);
    }
    std::sort(order.begin(), order.end());
    order.resize(order.size() - kKeptBlocks);
    ++trims_;
    lock.unlock();
    for (const auto& [serial, address] : order) {
        lock.lock();
        const auto found = blocks_.find(address);
        if (found != blocks_.end() && found->second.serial == serial) {
            (void)::madvise(reinterpret_cast<void*>(address), found->second.size, MADV_DONTNEED);
        }
        lock.unlock();
    }
}

void BlockPager::Refuse(int error) noexcept {
    // mutex_ held
    ++refused_;
    try {
        refusal_ = std::strerror(error);
    } catch (const std::bad_alloc&) {
        // The count still says it.
    }
}

std::uint64_t BlockPager::Refused() const {
    const std::lock_guard lock(mutex_);
    return refused_;
}

std::string BlockPager::Refusal() const {
    const std::lock_guard lock(mutex_);
    return refusal_;
}

std::uint64_t BlockPager::PagedBytes() const {
    const std::lock_guard lock(mutex_);
    return pagedBytes_;
}

std::uint64_t BlockPager::Trims() const {
    const std::lock_guard lock(mutex_);
    return trims_;
}

void BlockPager::Watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kWatchPeriod, [this] { return stop_; })) {
        const std::uint64_t budget = budget_;
        // Blocks made ready while paging, as many as appending takes between two looks.
        while (ready_.size() < kReadyBlocks && current.load() == this && !stop_) {
            preparing_ = true;
            lock.unlock();
            int error = 0;
            const std::optional<Placed> placed = Place(kCommonSize, error);
            lock.lock();
            preparing_ = false;
            bool kept = false;
            if (placed) {
                try {
                    ready_.push_back(*placed);
                    kept = true;
                } catch (const std::bad_alloc&) {
                    (void)::munmap(placed->address, placed->size);
                }
            }
            readied_.notify_all();
            if (!kept) {
                break;  // no room: tried again at the next look
            }
        }
        lock.unlock();
        const std::uint64_t held = FilePagesResident();
        if (held > baseline_ && held - baseline_ > budget) {
            Trim();
        }
        lock.lock();
    }
}

std::uint64_t BlockPager::FilePagesResident() {
    // statm's third figure: the resident pages that belong to files (and shared memory).
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    std::uint64_t shared = 0;
    statm >> size >> resident >> shared;
    return shared * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace korvane
