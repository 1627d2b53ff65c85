#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ReceiveBuffer.h"

namespace korvane {
namespace {

// Bytes come out in the order they went in, whatever the sizes of the runs and however often
// the taken front is given back.
TEST(ReceiveBuffer, TakesBytesInOrderAcrossRunsAndGiveBacks) {
    ReceiveBuffer buffer;
    std::vector<std::uint8_t> sent(100'000);
    std::iota(sent.begin(), sent.end(), 0);  // 0..255 again and again
    std::vector<std::uint8_t> got;
    std::size_t at = 0;
    std::uint8_t piece[255];
    for (const std::size_t run : {4096u, 1u, 30'000u, 7u, 40'000u, 25'896u}) {
        buffer.Append(sent.data() + at, run);
        at += run;
        // Take a little less than was appended, 255 bytes at a time.
        for (std::size_t taken = 0; taken + 255 <= run; taken += 255) {
            ASSERT_EQ(buffer.Take(piece, 255), 255u);
            got.insert(got.end(), piece, piece + 255);
        }
        EXPECT_EQ(buffer.size(), at - got.size());
    }
    while (!buffer.empty()) {
        got.insert(got.end(), piece, piece + buffer.Take(piece, 255));
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(buffer.Take(piece, 255), 0u);
    buffer.Push(7);
    ASSERT_EQ(buffer.View().size(), 1u);
    EXPECT_EQ(buffer.View()[0], 7);
    buffer.Clear();
    EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace korvane
