/*
 * Checks InlineVector by building the same values in it and in a std::vector and comparing the two
 * lists. Of fills one with 100, 101, 102 and so on through push_back, and Plain copies one out
 * through its iterators. The inline room is set to four elements, so that a handful of values
 * already exceeds it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "InlineVector.h"

namespace korvane {
namespace {

using Small = InlineVector<std::uint16_t, 4>;

Small Of(std::size_t count) {
    Small values;
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(static_cast<std::uint16_t>(100 + i));
    }
    return values;
}

std::vector<std::uint16_t> Plain(const Small& values) {
    return {values.begin(), values.end()};
}

// Within the inline room and beyond it (on the heap), values survive copies and moves, and what
// is moved from is left empty and usable.
TEST(InlineVector, KeepsItsValuesThroughCopiesAndMovesInsideAndBeyondItsRoom) {
    // Chosen around the room of four: 3 leaves one place, 4 fills it exactly, 5 is the first count
    // past it.
    for (const std::size_t count : {0u, 3u, 4u, 5u, 40u}) {
        std::vector<std::uint16_t> expected;
        for (std::size_t i = 0; i < count; ++i) {
            expected.push_back(static_cast<std::uint16_t>(100 + i));
        }
        Small source = Of(count);
        EXPECT_EQ(Plain(source), expected) << count;

        const Small copy = source;
        EXPECT_EQ(Plain(copy), expected) << count;

        Small moved = std::move(source);
        EXPECT_EQ(Plain(moved), expected) << count;
        EXPECT_TRUE(source.empty()) << count;  // NOLINT(bugprone-use-after-move)
        source.push_back(7);
        EXPECT_EQ(Plain(source), std::vector<std::uint16_t>{7}) << count;

        // Six values exceed the room, so the assignment has to replace heap contents, even with
        // few values or none.
        Small assigned = Of(6);
        assigned = std::move(moved);
        EXPECT_EQ(Plain(assigned), expected) << count;
        assigned = copy;
        EXPECT_EQ(Plain(assigned), expected) << count;
        EXPECT_TRUE(assigned == copy) << count;
    }
}

TEST(InlineVector, ResizeAddsZerosAndAssignReplaces) {
    Small values = Of(2);
    // Growing from two to six crosses the room of four, so 100 and 101 have to be carried over
    // too.
    values.resize(6);
    EXPECT_EQ(Plain(values), (std::vector<std::uint16_t>{100, 101, 0, 0, 0, 0}));
    values.resize(1);
    EXPECT_EQ(Plain(values), std::vector<std::uint16_t>{100});
    const std::vector<std::uint16_t> many{1, 2, 3, 4, 5, 6, 7};
    values.assign(many.begin(), many.end());
    EXPECT_EQ(Plain(values), many);
    const std::vector<int> few{8, 9};  // another value type: converted one by one
    values.assign(few.begin(), few.end());
    EXPECT_EQ(Plain(values), (std::vector<std::uint16_t>{8, 9}));
}

}  // namespace
}  // namespace korvane
