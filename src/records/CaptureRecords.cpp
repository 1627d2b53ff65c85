/*
 * Checked access to the records: the bound is tested before operator[] makes its copy.
 */
#include "CaptureRecords.h"

#include <stdexcept>

namespace korvane {

CaptureRecords::RecordHandle CaptureRecords::at(std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("no such record");
    }
    return (*this)[index];
}

}  // namespace korvane
