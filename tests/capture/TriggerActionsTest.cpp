#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "TriggerActions.h"
#include "TriggerMarks.h"

namespace korvane {
namespace {

class RecordingMarks final : public TriggerMarks {
  public:
    void Mark(std::uint64_t record, const std::string& why) override {
        marked.push_back(record);
        whys.push_back(why);
    }
    std::vector<std::uint64_t> marked;
    std::vector<std::string> whys;
};

// Each firing marks its record's row where marks are kept (a silence before any record has no
// row); the first firing sets when the capture stops, later ones leave it.
TEST(TriggerActions, MarksTheRecordAndStopsAfterTheFirstTrigger) {
    TriggerActions::Plan plan;
    plan.stopAfterTicks = 5;
    TriggerActions actions(plan);
    RecordingMarks marks;
    std::vector<std::string> problems;
    actions.Fire({0, 41, 100, 2, "parity error on COM2"}, "error=parity", std::nullopt, 1000,
                 problems);
    EXPECT_EQ(actions.StopAt(), std::optional<std::int64_t>(105));  // no marks given yet
    actions.SetMarks(&marks);
    actions.Fire({0, 42, 150, 2, "parity error on COM2"}, "error=parity", std::nullopt, 1000,
                 problems);
    actions.Fire({1, std::nullopt, 200, 0, "silence of 5 s on every port"}, "silence>5s",
                 std::nullopt, 1000, problems);
    actions.Fire({0, 7, 300, 1, "parity error on COM1"}, "error=parity", std::nullopt, 1000,
                 problems);
    EXPECT_EQ(marks.marked, (std::vector<std::uint64_t>{42, 7}));
    EXPECT_EQ(marks.whys,
              (std::vector<std::string>{"parity error on COM2", "parity error on COM1"}));
    EXPECT_EQ(actions.StopAt(), std::optional<std::int64_t>(105));
    EXPECT_TRUE(problems.empty());

    TriggerActions noStop(TriggerActions::Plan{});
    noStop.Fire({0, 1, 100, 1, "port lost on COM1"}, "port-lost", std::nullopt, 1000, problems);
    EXPECT_EQ(noStop.StopAt(), std::nullopt);
}

// A firing's time as its command's environment gives it: local time to the millisecond with the
// zone's offset.
TEST(TriggerActions, LocalTimeToTheMillisecondWithTheOffset) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    struct Case {
        const char* zone;
        std::int64_t nanoseconds;
        const char* text;
    };
    const Case cases[] = {
        {"UTC0", 1'700'000'000'250'000'000, "2023-11-14T22:13:20.250+0000"},
        {"UTC0", 1'700'000'000'999'999'999, "2023-11-14T22:13:20.999+0000"},
        {"CET-1", 1'700'000'000'000'000'000, "2023-11-14T23:13:20.000+0100"},
        {"UTC0", -1'500'000'000, "1969-12-31T23:59:58.500+0000"},
    };
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(TriggerActions::LocalTime(c.nanoseconds), c.text) << c.zone;
    }
    if (saved != nullptr) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace korvane
