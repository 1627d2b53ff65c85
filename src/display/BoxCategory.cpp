#include "BoxCategory.h"

#include <array>

#include "AnalysedFrame.h"

namespace korvane {

namespace {

struct CategoryRule {
    std::uint32_t statusBits;
    BoxCategory category;
    std::string_view name;
};

// The one table from a frame's status to its box's category, the worst first: a frame with
// several faults takes the first that matches; a frame with none is sound (a pause inside a
// frame or a cut frame tells of no fault).
constexpr std::array<CategoryRule, 5> kRules{{
    {frameStatus::kLineError, BoxCategory::LineError, "line error"},
    {frameStatus::kCheckBad, BoxCategory::CheckBad, "CRC bad"},
    {frameStatus::kNoResponse, BoxCategory::NoResponse, "no response"},
    {frameStatus::kException, BoxCategory::Exception, "exception"},
    {frameStatus::kUnexpected | frameStatus::kIncomplete, BoxCategory::Other, "other"},
}};

}  // namespace

BoxCategory CategoryOfStatus(std::uint32_t status) {
    for (const CategoryRule& rule : kRules) {
        if ((status & rule.statusBits) != 0) {
            return rule.category;
        }
    }
    return BoxCategory::Sound;
}

BoxCategory WorstCategory(const std::array<std::uint64_t, kBoxCategoryCount>& counts) {
    for (const CategoryRule& rule : kRules) {
        if (counts[static_cast<std::size_t>(rule.category)] != 0) {
            return rule.category;
        }
    }
    return BoxCategory::Sound;
}

std::string_view CategoryName(BoxCategory category) {
    for (const CategoryRule& rule : kRules) {
        if (rule.category == category) {
            return rule.name;
        }
    }
    return "sound";
}

}  // namespace korvane
