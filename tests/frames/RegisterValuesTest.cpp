// A register's values over a capture: decoded as 16 or 32 bits in either word order, and found
// in reads paired with their requests and in writes their responses confirm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Crc16Modbus.h"
#include "ModbusTransactions.h"
#include "RegisterValues.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using Format = RegisterFormat;
using Order = WordOrder;

// Decoded by hand: 123.456f is 0x42F6E979, -1.5f 0xBFC00000 (sign, exponent 127, mantissa .5).
TEST(RegisterFormat, SixteenAndThirtyTwoBitsInEitherWordOrder) {
    const double nan = std::nan("");
    // Words stand in the order the registers hold them. With 0x0001, 0x0002, high first gives 1 *
    // 65536 + 2 = 65538 and low first gives 2 * 65536 + 1 = 131073. A 16-bit format takes the
    // first word and ignores a second: 0x7FFF, 0xFFFF reads as 32767.
    const struct {
        std::vector<std::uint16_t> words;
        Format format;
        Order order;
        double value;
        const char* text;
    } cases[] = {
        {{0xFFFF}, Format::Unsigned16, Order::HighFirst, 65535, "65535"},
        {{0xFFFF}, Format::Signed16, Order::HighFirst, -1, "-1"},
        {{0x8000}, Format::Signed16, Order::LowFirst, -32768, "-32768"},
        {{0x7FFF, 0xFFFF}, Format::Signed16, Order::HighFirst, 32767, "32767"},
        {{0x0001, 0x0002}, Format::Unsigned32, Order::HighFirst, 65538, "65538"},
        {{0x0001, 0x0002}, Format::Unsigned32, Order::LowFirst, 131073, "131073"},
        {{0xFFFF, 0xFFFF}, Format::Unsigned32, Order::LowFirst, 4294967295.0, "4294967295"},
        {{0xFFFF, 0xFFFE}, Format::Signed32, Order::HighFirst, -2, "-2"},
        {{0xFFFE, 0xFFFF}, Format::Signed32, Order::LowFirst, -2, "-2"},
        {{0x8000, 0x0000}, Format::Signed32, Order::HighFirst, -2147483648.0, "-2147483648"},
        {{0x42F6, 0xE979}, Format::Float32, Order::HighFirst, 123.456f, "123.456"},
        {{0xE979, 0x42F6}, Format::Float32, Order::LowFirst, 123.456f, "123.456"},
        {{0xBFC0, 0x0000}, Format::Float32, Order::HighFirst, -1.5, "-1.5"},
        {{0x0000, 0xBFC0}, Format::Float32, Order::LowFirst, -1.5, "-1.5"},
        {{0x7F80, 0x0000}, Format::Float32, Order::HighFirst, INFINITY, "inf"},
        {{0x7FC0, 0x0000}, Format::Float32, Order::HighFirst, nan, "nan"},
        {{0x42F6}, Format::Float32, Order::HighFirst, nan, "nan"},  // one word of two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double value = RegisterValue(c.words, c.format, c.order);
        // NaN equals nothing, itself included, so the plain comparison below would fail even for a
        // right result.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.value);
        }
        // The format is needed beside the value: 123.456f widened to a double is about
        // 123.4560013, yet its text has to be the short "123.456" of a 32-bit float.
        EXPECT_EQ(RegisterValueText(value, c.format), c.text);
    }
}

// A capture's frames, paired as the analysis pairs them, each with its record number.
class Exchange {
  public:
    // The hex goes without its CRC, which Add appends. Ticks are those of the frame's first byte,
    // and calls have to follow the order of time, since the frames are replayed as they were
    // added.
    void Request(const char* hex, std::int64_t ticks, std::uint32_t status = 0) {
        Add(hex, FrameRole::Request, ticks, status);
    }
    void Response(const char* hex, std::int64_t ticks, std::uint32_t status = 0) {
        Add(hex, FrameRole::Response, ticks, status);
    }
    // The collector is taken by value and the frames are copied before they are moved into the
    // pairing, so one bus can be replayed for many registers without one replay touching the next.
    std::vector<RegisterReading> Readings(RegisterValues values) {
        std::vector<AnalysedFrame> out = frames_;
        // Requests wait 50'000 ticks for an answer. The one at 1'200'000 ends at 1'201'000 and is
        // answered 99'000 ticks later, too late to give a reading.
        ModbusTransactions transactions(50'000);
        std::vector<AnalysedFrame> paired;
        for (AnalysedFrame& row : out) {
            transactions.Add(std::move(row), paired);
        }
        // The end is set far past the last frame, at 1'410'000, so that no request is still
        // waiting for its answer when the rows are collected.
        transactions.Finish(100'000'000, paired);
        for (const AnalysedFrame& row : paired) {
            values.Add(row);
        }
        return values.Readings();
    }

  private:
    void Add(const char* hex, FrameRole role, std::int64_t ticks, std::uint32_t status) {
        std::vector<std::uint8_t> bytes = test::Hex(hex);
        // The CRC is computed before anything is appended and goes out low byte first, as Modbus
        // RTU sends it. It therefore always fits the bytes; a frame with a bad check is told by
        // its status alone.
        const std::uint16_t crc = Crc16Modbus(bytes.data(), bytes.size());
        bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
        AnalysedFrame row;
        row.frame.bytes.assign(bytes.begin(), bytes.end());
        row.frame.role = role;
        row.frame.firstTicks = ticks;
        row.frame.lastTicks = ticks + 1'000;
        // Taken before the push, so records count from 0: the first request is record 0 and its
        // response record 1.
        row.frame.firstRecord = frames_.size();
        row.status = status;
        // Parsed only once the bytes and the role are set, because the same function code is laid
        // out differently in a request and in a response.
        row.modbus = ModbusMessage::Read(row.frame.bytes, role);
        frames_.push_back(std::move(row));
    }

    std::vector<AnalysedFrame> frames_;
};

TEST(RegisterValues, ReadsPairedWithTheirRequestsAndConfirmedWrites) {
    Exchange bus;
    bus.Request("01 03 00 64 00 02", 0);  // 100 and 101
    bus.Response("01 03 04 FF FE 00 01", 10'000);
    bus.Request("01 03 00 63 00 04", 100'000);  // 99 .. 102: 100 is the second
    bus.Response("01 03 08 00 05 42 F6 E9 79 00 00", 110'000);
    bus.Request("01 03 00 65 00 01", 200'000);  // 101 alone
    bus.Response("01 03 02 00 03", 210'000);
    bus.Request("01 06 00 64 80 00", 300'000);  // a write of 100 alone
    bus.Response("01 06 00 64 80 00", 310'000);
    bus.Request("01 10 00 64 00 02 04 BF C0 00 00", 400'000);  // 100 and 101
    bus.Response("01 10 00 64 00 02", 410'000);
    bus.Request("01 06 00 64 00 07", 500'000);  // refused
    bus.Response("01 86 02", 510'000);
    bus.Request("01 06 00 64 00 08", 600'000);  // never answered
    bus.Request("02 03 00 64 00 01", 700'000);  // another unit
    bus.Response("02 03 02 00 0B", 710'000);
    bus.Request("01 04 00 64 00 01", 800'000);  // the input register 100
    bus.Response("01 04 02 00 09", 810'000);
    bus.Request("01 03 00 64 00 01", 900'000);  // an answer whose CRC does not hold
    bus.Response("01 03 02 00 0C", 910'000, frameStatus::kCheckBad);
    bus.Request("00 06 00 64 00 0D", 1'000'000);  // a broadcast: nobody confirms it
    bus.Response("01 03 02 00 0E", 1'100'000);    // answers no request
    bus.Request("01 03 00 64 00 01", 1'200'000);  // answered after the timeout
    bus.Response("01 03 02 00 0F", 1'300'000);
    bus.Request("01 03 00 64 00 01", 1'400'000);  // cut short: fewer registers than asked for
    bus.Response("01 03 00", 1'410'000);

    // A read is expected at the time and record of its response, which carries the values; a
    // confirmed write at those of its request. So the write of 100 at 300'000 is record 6, not its
    // response's 7.
    struct Expected {
        std::int64_t ticks;
        std::uint64_t record;
        double value;
    };
    // A 32-bit value needs both its registers from one frame: neither the read of 101 alone at
    // 210'000 nor the write of 100 alone at 300'000 adds to the float's readings, though each adds
    // one to its own register's.
    const struct {
        const char* name;
        RegisterValues values;
        std::vector<Expected> expected;
    } cases[] = {
        {"holding 100, signed",
         RegisterValues(1, RegisterTable::Holding, 100, Format::Signed16, Order::HighFirst),
         {{10'000, 1, -2}, {110'000, 3, 0x42F6}, {300'000, 6, -32768}, {400'000, 8, -16448}}},
        {"holding 100 and 101, a float: a single write tells none",
         RegisterValues(1, RegisterTable::Holding, 100, Format::Float32, Order::HighFirst),
         {{10'000, 1, std::bit_cast<float>(0xFFFE0001u)},
          {110'000, 3, 123.456f},
          {400'000, 8, -1.5}}},
        {"holding 101, unsigned",
         RegisterValues(1, RegisterTable::Holding, 101, Format::Unsigned16, Order::HighFirst),
         {{10'000, 1, 1}, {110'000, 3, 0xE979}, {210'000, 5, 3}, {400'000, 8, 0}}},
        {"input 100",
         RegisterValues(1, RegisterTable::Input, 100, Format::Unsigned16, Order::HighFirst),
         {{810'000, 16, 9}}},
        {"unit 2",
         RegisterValues(2, RegisterTable::Holding, 100, Format::Unsigned16, Order::LowFirst),
         {{710'000, 14, 11}}},
        {"holding 65535 and the one past it: nothing wraps",
         RegisterValues(1, RegisterTable::Holding, 65535, Format::Unsigned32, Order::HighFirst),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RegisterReading> readings = bus.Readings(c.values);
        // Stops the test on a wrong count, as the loop below indexes the expected readings by the
        // position of the actual ones.
        ASSERT_EQ(readings.size(), c.expected.size());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(readings[i].ticks, c.expected[i].ticks);
            EXPECT_EQ(readings[i].record, c.expected[i].record);
            // The first float reading comes here: 0xFFFE0001 has all exponent bits set and a
            // mantissa that is not zero, which is a NaN.
            if (std::isnan(c.expected[i].value)) {
                EXPECT_TRUE(std::isnan(readings[i].value));
            } else {
                // Exact equality holds without a tolerance, since the values come from the
                // registers' bits and every 16-bit integer and 32-bit float fits a double
                // unchanged.
                EXPECT_EQ(readings[i].value, c.expected[i].value);
            }
        }
    }
}

}  // namespace
}  // namespace korvane
