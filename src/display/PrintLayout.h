#pragma once

#include <cstddef>

#include "PagedPrint.h"

namespace korvane {

class CKorvaneView;

// Prints the display rows on pages: the port number, and the text in ASCII mode or the
// hexadecimal dump and the text in binary mode.
class PrintLayout final : public PagedPrint {
  public:
    explicit PrintLayout(const CKorvaneView& rows) : rows_(rows) {}

    std::size_t PrintRows(PrintSurface& surface, std::size_t first, const PrintInfo& info) override;

  protected:
    [[nodiscard]] std::size_t RowCount() const override;

  private:
    const CKorvaneView& rows_;
};

}  // namespace korvane
