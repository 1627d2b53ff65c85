// The large-block array the frames view keeps its rows in: values over several blocks, addresses
// that never move, and every value destroyed once.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "LargeBlockArray.h"

namespace korvane {
namespace {

int live = 0;  // values of Counted in existence

// About 100 kB, so that a block holds 20 and a few dozen values fill several blocks; the name
// owns heap memory, which the leak checker finds if a value is never destroyed.
struct Counted {
    explicit Counted(int n) : name("value number " + std::to_string(n) + " with heap room") {
        ++live;
    }
    Counted(Counted&& other) noexcept : name(std::move(other.name)) { ++live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    Counted& operator=(Counted&&) = delete;
    ~Counted() { --live; }
    std::array<char, 100'000> room{};
    std::string name;
};

TEST(LargeBlockArray, ValuesOverSeveralBlocksStayWhereTheyAreAndAreDestroyedOnce) {
    ASSERT_EQ(LargeBlockArray<Counted>::kPerBlock, 20u);  // 2 MiB / 100,032 bytes
    {
        LargeBlockArray<Counted> values;
        EXPECT_TRUE(values.empty());
        values.push_back(Counted(0));
        const Counted* first = &values[0];
        for (int n = 1; n < 45; ++n) {  // three blocks
            values.push_back(Counted(n));
        }
        EXPECT_EQ(live, 45);
        EXPECT_EQ(values.size(), 45u);
        EXPECT_EQ(&values[0], first);
        EXPECT_EQ(values.at(0).name, "value number 0 with heap room");
        EXPECT_EQ(values.at(19).name, "value number 19 with heap room");
        EXPECT_EQ(values.at(20).name, "value number 20 with heap room");
        EXPECT_EQ(values.at(44).name, "value number 44 with heap room");
        EXPECT_THROW((void)values.at(45), std::out_of_range);

        values.clear();
        EXPECT_EQ(live, 0);
        EXPECT_TRUE(values.empty());
        values.push_back(Counted(7));  // usable again after a clear
        EXPECT_EQ(values.at(0).name, "value number 7 with heap room");
    }
    EXPECT_EQ(live, 0);  // the rest go with the array
}

// A sorted array across blocks: found, inserted into and erased from in order, the moved values
// crossing the blocks' edges.
TEST(LargeBlockArray, ASortedArrayAcrossBlocksTakesInsertsAndErasures) {
    ASSERT_EQ(LargeBlockArray<Counted>::kPerBlock, 20u);
    LargeBlockArray<std::size_t> values;
    for (std::size_t n = 0; n < 50; ++n) {
        values.push_back(n * 2);  // 0, 2, ..., 98
    }
    struct Found {
        std::size_t value, index;
    };
    for (const Found& f :
         {Found{0, 0}, Found{1, 1}, Found{40, 20}, Found{41, 21}, Found{98, 49}, Found{99, 50}}) {
        EXPECT_EQ(values.LowerBound(f.value), f.index) << f.value;
    }
    // Numbers 0, 1, ... just past a block of them: values move across the blocks' edge.
    constexpr std::size_t kPerBlock = LargeBlockArray<std::size_t>::kPerBlock;  // 262,144
    LargeBlockArray<std::size_t> many;
    for (std::size_t n = 0; n < kPerBlock + 2; ++n) {
        many.push_back(n);
    }
    many.insert(1, 1000000);    // every later value moves on one, into the second block
    many.erase(kPerBlock - 1);  // the first block's last (262,142) goes: 262,143 comes back
    ASSERT_EQ(many.size(), kPerBlock + 2);
    const std::pair<std::size_t, std::size_t> expected[] = {{0, 0},
                                                            {1, 1000000},
                                                            {2, 1},
                                                            {kPerBlock - 2, 262141},
                                                            {kPerBlock - 1, 262143},
                                                            {kPerBlock, 262144},
                                                            {kPerBlock + 1, 262145}};
    for (const auto& [index, value] : expected) {
        EXPECT_EQ(many[index], value) << index;
    }
}

}  // namespace
}  // namespace korvane
