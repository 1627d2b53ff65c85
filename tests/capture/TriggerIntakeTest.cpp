#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CommBits.h"
#include "TestRecords.h"
#include "TriggerIntake.h"

namespace korvane {
namespace {

std::vector<TriggerCondition> Conditions(std::initializer_list<const char*> texts) {
    std::vector<TriggerCondition> conditions;
    for (const char* text : texts) {
        std::string error;
        conditions.push_back(*TriggerCondition::Parse(text, error));
    }
    return conditions;
}

// The intake reads each record the capture received once, cuts frames from them and passes the
// time on: a request nobody answers fires once the analyser's timeout has passed, on the
// request's record, and a silence as it reaches its length.
TEST(TriggerIntake, ReadsEachRecordOnceAndPassesTheTimeToFramesAndSilences) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.counterFrequency = 1'000'000;
    const LineSettings line{9600, 8, 0, 0};
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, line};
    ports[1] = {2, line};
    TriggerIntake intake(
        doc,
        TriggerEvaluator(Conditions({"status=no-response", "silence>1s", "text=OK"}), 1'000'000),
        std::make_unique<FrameAnalyzer>(FrameOptions{}, ports, 1'000'000), 1'500'000);
    std::vector<TriggerFiring> firings;
    doc.AddCapturedRecord(
        test::MakeRecord(2, event::kRxChar, test::Bytes("OK"), 50'000));  // record 0
    doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Hex("11 05 00 AC FF 00 4E 8B"),
                                           100'000));  // record 1
    intake.Take(200'000, firings);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].condition, 2u);
    EXPECT_EQ(firings[0].record, 0u);
    EXPECT_EQ(intake.Next(), 2u);
    EXPECT_EQ(intake.KnownUntil(), 200'000 - 1'500'000);

    firings.clear();
    intake.Take(1'000'000, firings);  // nothing new: "OK" is not found again
    EXPECT_TRUE(firings.empty());
    intake.Take(1'200'000, firings);
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_EQ(firings[0].condition, 0u);
    EXPECT_EQ(firings[0].record, 1u);
    EXPECT_EQ(firings[0].description, "no response from unit 17 function 5 on COM1");
    EXPECT_EQ(firings[1].condition, 1u);
    EXPECT_EQ(firings[1].ticks, 1'100'000);
    EXPECT_EQ(firings[1].record, 1u);

    firings.clear();
    doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("OK"), 1'300'000));
    intake.Take(1'400'000, firings);
    intake.Finish(firings);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].record, 2u);
    EXPECT_EQ(intake.KnownUntil(), 1'400'000);  // once finished, every firing is out
}

}  // namespace
}  // namespace korvane
