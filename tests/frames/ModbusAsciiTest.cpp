// Modbus ASCII: frames from ':' to CR LF cut and checked by their LRC, read and paired as Modbus
// RTU's, and the Modbus RTU frame that says the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "ModbusAsciiText.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::AnalysedRows;
using test::Bytes;
using test::Hex;
using test::RecordOf;

FrameOptions Ascii() {
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::ModbusAscii;
    return options;
}

const LineSettings kLine{9600, 7, 'E', 1};

// Each case: records as (port, stamp in microseconds, text), the rows they make. The request
// and response are the standard's own example (unit 0x11 reads 3 registers from 0x006B); the
// LRCs by hand: 11+03+00+6B+00+03 = 82, so 7E; 11+03+06+AE+41+56+52+43+40 = 234, so CC;
// 11+83+02 = 96, so 6A.
TEST(ModbusAsciiFramer, CutsChecksReadsAndPairsFrames) {
    struct Record {
        std::int32_t port;
        std::int64_t micros;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a request and its response",
         {{1, 100'000, ":1103006B00037E\r\n"}, {2, 150'000, ":110306AE4156524340CC\r\n"}},
         {"1: Read Holding Registers unit 17, 0x006B x 3 |  <req> +",
          "2: unit 17: 0xAE41, 0x5652, 0x4340 |  <resp>"}},
        {"a response whose LRC does not hold",
         {{1, 100'000, ":1103006B00037E\r\n"}, {2, 150'000, ":110306AE4156524340CD\r\n"}},
         {"1: Read Holding Registers unit 17, 0x006B x 3 |  <req> +",
          "2: unit 17: 0xAE41, 0x5652, 0x4340 | LRC bad (expected CC) <resp>"}},
        {"an exception, in small letters",
         {{1, 100'000, ":1103006b00037e\r\n"}, {2, 150'000, ":1183026A\r\n"}},
         {"1: Read Holding Registers unit 17, 0x006B x 3 |  <req> +",
          "2: unit 17: exception 2 Illegal Data Address (Read Holding Registers) | exception "
          "<resp>"}},
        {"a frame over three records, a second apart at most",
         {{1, 100'000, ":1103"}, {1, 900'000, "006B00"}, {1, 1'800'000, "037E\r\n"}},
         {"1: Read Holding Registers unit 17, 0x006B x 3 |  <req>"}},
        {"a frame left unfinished for over a second ends there",
         {{1, 100'000, ":1103006B"}, {1, 1'200'000, "00037E\r\n"}},
         {"1: 9 bytes | incomplete <req>", "1: 8 bytes | incomplete <req>"}},
        {"bytes before a frame, a frame cut off by the next, one without its CR",
         {{1, 100'000, "xy:1103:1103006B00037E\r\n:1103006B00037E\n"}},
         {"1: 2 bytes | incomplete <req>", "1: 5 bytes | incomplete <req>",
          "1: Read Holding Registers unit 17, 0x006B x 3 |  <req>",
          "1: 16 bytes | incomplete <req>"}},
        {"an odd number of digits, a letter that is no digit",
         {{1, 100'000, ":1103006B00037\r\n:1103006B0003GE\r\n"}},
         {"1: 16 bytes | incomplete <req>", "1: 17 bytes | incomplete <req>"}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CKovBloc>> records;
        for (const Record& record : c.records) {
            records.push_back(RecordOf(record.port, record.micros, Bytes(record.text)));
        }
        EXPECT_EQ(AnalysedRows(Ascii(), kLine, records), c.rows) << c.what;
    }
}

// On one port of a two-wire line the turn and the lengths the function table gives tell a
// request from its response, as for Modbus RTU: a write's echo answers it, and a read's answer
// a second time answers nothing.
TEST(ModbusAsciiFramer, OnePortTellsRequestsFromResponsesByTurn) {
    // 11+06+00+01+00+03 = 1B, so E5; 11+03+02+00+00+01 = 17, so E9; 11+03+02+00+07 = 1D, so E3.
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(RecordOf(1, 100'000, Bytes(":110600010003E5\r\n")));
    records.push_back(RecordOf(1, 150'000, Bytes(":110600010003E5\r\n")));
    records.push_back(RecordOf(1, 300'000, Bytes(":110302000001E9\r\n")));
    records.push_back(RecordOf(1, 350'000, Bytes(":1103020007E3\r\n")));
    records.push_back(RecordOf(1, 400'000, Bytes(":1103020007E3\r\n")));
    const std::vector<std::string> rows = {
        "1: Write Single Register unit 17, 0x0001 = 0x0003 |  <req> +",
        "1: Write Single Register unit 17, 0x0001 = 0x0003 |  <resp>",
        "1: Read Holding Registers unit 17, 0x0200 x 1 |  <req> +",
        "1: unit 17: 0x0007 |  <resp>",
        "1: unit 17: 0x0007 | unexpected <resp>",
    };
    EXPECT_EQ(AnalysedRows(Ascii(), kLine, records, false), rows);
}

TEST(ModbusAsciiText, TheRtuFrameThatSaysTheSameHoldsItsCrcWhereTheLrcHeld) {
    const struct {
        const char* text;
        const char* rtu;  // empty: none
    } cases[] = {
        // The standard's example of Modbus RTU: 11 03 00 6B 00 03, CRC 0x8776 low byte first.
        {":1103006B00037E\r\n", "11 03 00 6B 00 03 76 87"},
        // The same with its LRC wrong: the CRC is the right one's complement, 0x7889.
        {":1103006B00037F\r\n", "11 03 00 6B 00 03 89 78"},
        {":1103006B00037E\n", ""},
        {":7E\r\n", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> rtu{0xAA};
        EXPECT_EQ(ModbusAsciiText::RtuEquivalent(Bytes(c.text), rtu), *c.rtu != '\0') << c.text;
        EXPECT_EQ(rtu, Hex(c.rtu)) << c.text;
    }
}

}  // namespace
}  // namespace korvane
