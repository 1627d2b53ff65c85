#pragma once

#include <cstdint>
#include <iterator>
#include <memory>

#include "CKovBloc.h"
#include "RecordStore.h"

namespace korvane {

// The document's records: a RecordStore shared with the display rows that refer to it, indexed
// from the oldest record still held. Reading a record gives a copy of it (a RecordHandle), since
// the store keeps records in compact form.
class CaptureRecords {
  public:
    // A copy of one record, used like a pointer to it.
    class RecordHandle {
      public:
        explicit RecordHandle(std::unique_ptr<CKovBloc> record) : record_(std::move(record)) {}
        [[nodiscard]] const CKovBloc& operator*() const& { return *record_; }
        // From a temporary handle the copy itself, so that a reference bound to it lives on.
        [[nodiscard]] CKovBloc operator*() && { return std::move(*record_); }
        [[nodiscard]] const CKovBloc* operator->() const { return record_.get(); }

      private:
        std::unique_ptr<CKovBloc> record_;
    };

    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RecordHandle;
        using difference_type = std::ptrdiff_t;

        Iterator(const RecordStore* store, std::uint64_t number) : store_(store), number_(number) {}
        [[nodiscard]] RecordHandle operator*() const { return RecordHandle(store_->Copy(number_)); }
        Iterator& operator++() {
            ++number_;
            return *this;
        }
        [[nodiscard]] bool operator==(const Iterator& other) const {
            return number_ == other.number_;
        }

      private:
        const RecordStore* store_;
        std::uint64_t number_;
    };

    CaptureRecords() : store_(std::make_shared<RecordStore>()) {}

    [[nodiscard]] std::size_t size() const { return store_->End() - store_->First(); }
    [[nodiscard]] bool empty() const { return size() == 0; }

    // Stores a copy of `record`; returns its number.
    std::uint64_t Append(const CKovBloc& record) { return store_->Append(record); }
    void push_back(std::unique_ptr<CKovBloc> record) { (void)store_->Append(*record); }

    // A copy of the record at `index` counted from the oldest one held; at() throws
    // std::out_of_range for a record that does not exist.
    [[nodiscard]] RecordHandle operator[](std::size_t index) const {
        return RecordHandle(store_->Copy(store_->First() + index));
    }
    [[nodiscard]] RecordHandle at(std::size_t index) const;
    [[nodiscard]] RecordHandle front() const { return (*this)[0]; }
    [[nodiscard]] RecordHandle back() const { return (*this)[size() - 1]; }
    [[nodiscard]] Iterator begin() const { return {store_.get(), store_->First()}; }
    [[nodiscard]] Iterator end() const { return {store_.get(), store_->End()}; }

    [[nodiscard]] const RecordStore& Store() const { return *store_; }
    // The store, for holders of copies that refer to it: it stays while they hold it, also after
    // the document has let it go.
    [[nodiscard]] std::shared_ptr<const RecordStore> Shared() const { return store_; }

    // Forgets the `count` oldest records.
    void ReleaseFront(std::size_t count) { store_->ReleaseBefore(store_->First() + count); }
    void swap(CaptureRecords& other) noexcept { store_.swap(other.store_); }

  private:
    std::shared_ptr<RecordStore> store_;
};

}  // namespace korvane
