/*
 * Checks how a typed trigger condition becomes a TriggerCondition and how a bad one is refused.
 * One table pairs texts with the fields the result must hold, the other pairs texts with the whole
 * error message. Both loops hand TriggerCondition::Parse an empty error string, then look at the
 * condition it returns or at the message it leaves. A new keyword or a changed wording therefore
 * needs a row in the matching table.
 */
#include <gtest/gtest.h>

#include "AnalysedFrame.h"
#include "CommBits.h"
#include "TriggerCondition.h"

namespace korvane {
namespace {

using Kind = TriggerCondition::Kind;

// What a serial engineer types reads as the condition meant, limits and all.
TEST(TriggerCondition, ReadsEachKindWithItsLimits) {
    // The optional limits keep "not given" apart from zero: {} for unit means no limit, while
    // unit=0 in the last row must come back as a 0 that is present. Masks and microseconds that do
    // not belong to the kind are expected to stay 0.
    struct Case {
        const char* text;
        Kind kind;
        std::uint32_t errorMask;
        std::uint32_t statusMask;
        std::int64_t microseconds;
        std::optional<std::int32_t> port;
        std::optional<std::uint8_t> unit;
        std::optional<std::uint8_t> function;
        const char* patternText;
    };
    // Both error=any and a bare error must give this mask. It holds two overrun bits, kOverrun and
    // kRxOver, since error=overrun asks for either of them.
    const std::uint32_t anyError = lineError::kRxParity | lineError::kFrame | lineError::kOverrun |
                                   lineError::kRxOver | lineError::kBreak;
    // A number without a unit is read by its keyword: silence>5 is seconds and gives 5'000'000,
    // response>200 is milliseconds and gives 200'000. Words may be parted by spaces, commas or
    // both, but a comma inside quotes stays in the text, and an escaped quote there becomes a
    // plain one. Hex patterns keep the spelling typed, so 01 83 and 0183 differ in patternText.
    const Case cases[] = {
        {"text=\"ERR\"", Kind::Pattern, 0, 0, 0, {}, {}, {}, "ERR"},
        {"text=ERR port=2", Kind::Pattern, 0, 0, 0, 2, {}, {}, "ERR"},
        {"text=\"a, b\\\"c\"", Kind::Pattern, 0, 0, 0, {}, {}, {}, "a, b\"c"},
        {"hex=\"01 83\"", Kind::Pattern, 0, 0, 0, {}, {}, {}, "01 83"},
        {"hex=0183,port=1", Kind::Pattern, 0, 0, 0, 1, {}, {}, "0183"},
        {"error=parity", Kind::LineError, lineError::kRxParity, 0, 0, {}, {}, {}, ""},
        {"error=framing port=2", Kind::LineError, lineError::kFrame, 0, 0, 2, {}, {}, ""},
        {"error=overrun",
         Kind::LineError,
         lineError::kOverrun | lineError::kRxOver,
         0,
         0,
         {},
         {},
         {},
         ""},
        {"error=break", Kind::LineError, lineError::kBreak, 0, 0, {}, {}, {}, ""},
        {"error=any", Kind::LineError, anyError, 0, 0, {}, {}, {}, ""},
        {"error", Kind::LineError, anyError, 0, 0, {}, {}, {}, ""},
        {"port-lost", Kind::PortLost, 0, 0, 0, {}, {}, {}, ""},
        {"port-lost, port=3", Kind::PortLost, 0, 0, 0, 3, {}, {}, ""},
        {"silence>5s", Kind::Silence, 0, 0, 5'000'000, {}, {}, {}, ""},
        {"silence>5", Kind::Silence, 0, 0, 5'000'000, {}, {}, {}, ""},
        {"silence>250ms port=1", Kind::Silence, 0, 0, 250'000, 1, {}, {}, ""},
        {"silence>1.5s", Kind::Silence, 0, 0, 1'500'000, {}, {}, {}, ""},
        {"status=crc", Kind::FrameStatus, 0, frameStatus::kCheckBad, 0, {}, {}, {}, ""},
        {"status=exception unit=17",
         Kind::FrameStatus,
         0,
         frameStatus::kException,
         0,
         {},
         17,
         {},
         ""},
        {"status=no-response unit=17 function=3",
         Kind::FrameStatus,
         0,
         frameStatus::kNoResponse,
         0,
         {},
         17,
         3,
         ""},
        {"status=unexpected", Kind::FrameStatus, 0, frameStatus::kUnexpected, 0, {}, {}, {}, ""},
        {"status=gap", Kind::FrameStatus, 0, frameStatus::kPauseInside, 0, {}, {}, {}, ""},
        {"status=any", Kind::FrameStatus, 0, frameStatus::kFaults, 0, {}, {}, {}, ""},
        {"response>200ms", Kind::ResponseTime, 0, 0, 200'000, {}, {}, {}, ""},
        {"response>200", Kind::ResponseTime, 0, 0, 200'000, {}, {}, {}, ""},
        {"response>1s,unit=0,function=16,port=2", Kind::ResponseTime, 0, 0, 1'000'000, 2, 0, 16,
         ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto condition = TriggerCondition::Parse(c.text, error);
        // The checks below dereference the condition, so a refused text has to end the test here.
        ASSERT_TRUE(condition) << c.text << ": " << error;
        EXPECT_EQ(condition->kind, c.kind) << c.text;
        // The text is kept as typed, limits and separators included, not rebuilt from the parsed
        // fields.
        EXPECT_EQ(condition->text, c.text);
        EXPECT_EQ(condition->errorMask, c.errorMask) << c.text;
        EXPECT_EQ(condition->statusMask, c.statusMask) << c.text;
        EXPECT_EQ(condition->microseconds, c.microseconds) << c.text;
        EXPECT_EQ(condition->port, c.port) << c.text;
        EXPECT_EQ(condition->unit, c.unit) << c.text;
        EXPECT_EQ(condition->function, c.function) << c.text;
        EXPECT_EQ(condition->patternText, c.patternText) << c.text;
        EXPECT_EQ(condition->pattern.has_value(), c.kind == Kind::Pattern) << c.text;
    }
}

// A word that is not understood is named, and so is a value that does not fit its word.
TEST(TriggerCondition, RefusesWhatItDoesNotUnderstandNamingTheWord) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Rows with two words show which complaint comes out: port=0 port-lost is refused for its port
    // although a valid condition follows, and error=parity unit=17 for a limit that does not suit
    // its kind. A limit alone, as port=2, is no condition. The lowest port is 1, but unit and
    // function start at 0.
    const Case cases[] = {
        {"", "an empty trigger condition"},
        {" , ", "an empty trigger condition"},
        {"parity", "unknown word 'parity' in the trigger condition"},
        {"error=parity colour=red", "unknown word 'colour=red' in the trigger condition"},
        {"error=partiy", "'error=partiy': error= takes parity, framing, overrun, break or any"},
        {"silence<5s", "unknown word 'silence<5s' in the trigger condition"},
        {"silence>5h", "'silence>5h': silence> needs a length above 0, as 5s or 500ms"},
        {"silence>0", "'silence>0': silence> needs a length above 0, as 5s or 500ms"},
        {"response>-3ms", "'response>-3ms': response> needs a time above 0, as 200ms or 1s"},
        {"status=late",
         "'status=late': status= takes crc, exception, no-response, unexpected, "
         "gap or any"},
        {"port=2",
         "no condition in 'port=2' (text=, hex=, error=, port-lost, silence>, status= "
         "or response>)"},
        {"port=0 port-lost", "'port=0': port= needs a number from 1 to 255"},
        {"unit=256 status=crc", "'unit=256': unit= needs a number from 0 to 255"},
        {"function=x status=crc", "'function=x': function= needs a number from 0 to 255"},
        {"error=parity unit=17", "unit= and function= go with status= and response> only"},
        {"error=parity text=ERR",
         "one condition at a time: 'error=parity' and 'text=ERR' (give --trigger once for each)"},
        {"text=\"ERR", "a quote that does not end: \"ERR"},
        {"text=", "'text=' needs something to look for"},
        {"hex=\"01 8\"", "'hex=\"01 8\"': a hex byte needs two digits: \"8\""},
        {"hex=zz", "'hex=zz': not a hex byte or ??: \"zz\""},
        {"error ignore-case", "ignore-case goes with text= only"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TriggerCondition::Parse(c.text, error)) << c.text;
        // The message is compared whole, so the quoted word, the hint and the punctuation have to
        // match exactly.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace korvane
