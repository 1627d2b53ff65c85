#pragma once

#include <memory>
#include <vector>

#include "CKovBloc.h"
#include "RowBuilder.h"

namespace korvane::test {

// Rows that are records of their own, as the list kept them before it referred to the capture's
// store: what the builder makes of copies, to compare with or to time against.
class CopiedRows final : public RowSink {
  public:
    std::vector<std::unique_ptr<CKovBloc>> rows;

    [[nodiscard]] const CKovBloc* LastRow() const override {
        return rows.empty() ? nullptr : rows.back().get();
    }
    [[nodiscard]] std::unique_ptr<CKovBloc> TakeLastRow() override {
        auto last = std::move(rows.back());
        rows.pop_back();
        return last;
    }
    void PutRow(std::unique_ptr<CKovBloc> row) override { rows.push_back(std::move(row)); }
    void ClearRows() override { rows.clear(); }
};

}  // namespace korvane::test
