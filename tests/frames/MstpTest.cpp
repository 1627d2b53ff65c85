// BACnet MS/TP frames: cut by their preambles and the lengths their headers tell, the header's
// CRC-8 and the data's CRC-16 (an extended frame's CRC-32K under its COBS encoding) checked, a
// bad one told with the value expected, and read to their type, addresses and data's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "MstpMessage.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::AnalysedRows;
using test::Hex;
using test::RecordOf;

// The frames below were made by this Python, independent of the code under test:
//   def crc(data, width, rpoly):  # reflected, from all ones, complemented
//       r = (1 << width) - 1
//       for b in data:
//           r ^= b
//           for _ in range(8):
//               r = (r >> 1) ^ rpoly if r & 1 else r >> 1
//       return r ^ ((1 << width) - 1)
//   def cobs(data):
//       out, block = [], []
//       for b in data + b"\0":
//           if b == 0 or len(block) == 254:
//               out += [len(block) + 1] + block; block = []
//               if b != 0: block.append(b)
//           else: block.append(b)
//       return bytes(out)
//   def frame(t, dst, src, data=b""):
//       if t in (32, 33):
//           c = crc(data, 32, 0xEB31D82E)
//           enc = bytes(b ^ 0x55 for b in cobs(data) + cobs(c.to_bytes(4, "little")))
//           h = bytes([t, dst, src]) + (len(enc) - 2).to_bytes(2, "big")
//           return b"\x55\xff" + h + bytes([crc(h, 8, 0x81)]) + enc
//       h = bytes([t, dst, src]) + len(data).to_bytes(2, "big")
//       out = b"\x55\xff" + h + bytes([crc(h, 8, 0x81)])
//       if data:
//           out += data + crc(data, 16, 0x8408).to_bytes(2, "little")
//       return out
// The token's header CRC 73 was also checked by hand against the standard's shift-XOR formula.
constexpr const char* kToken = "55 FF 00 02 01 00 00 73";                     // frame(0, 2, 1)
constexpr const char* kPollForMaster = "55 FF 01 03 01 00 00 7C";             // frame(1, 3, 1)
constexpr const char* kReplyToPoll = "55 FF 02 01 03 00 00 D7";               // frame(2, 1, 3)
constexpr const char* kTestRequest = "55 FF 03 03 01 00 02 8C 01 02 8D 35";   // data 01 02
constexpr const char* kTestResponse = "55 FF 04 01 03 00 02 39 01 02 8D 35";  // data 01 02
// frame(5, 5, 3, rp), rp a ReadProperty request: 01 04 00 05 01 0C 0C 02 00 00 01 19 55.
constexpr const char* kDataExpectingReply =
    "55 FF 05 05 03 00 0D 98 01 04 00 05 01 0C 0C 02 00 00 01 19 55 A5 81";
// frame(6, 3, 5, ack), ack its ComplexACK:
// 01 00 30 01 0C 0C 02 00 00 01 19 55 3E 44 42 28 00 00 3F.
constexpr const char* kDataNotExpectingReply =
    "55 FF 06 03 05 00 13 7D 01 00 30 01 0C 0C 02 00 00 01 19 55 3E 44 42 28 00 00 3F 2C 6D";
constexpr const char* kReplyPostponed = "55 FF 07 03 05 00 00 0B";  // frame(7, 3, 5)
// frame(32, 5, 3, rp) and frame(33, 3, 5, ack).
constexpr const char* kExtendedExpectingReply =
    "55 FF 20 05 03 00 11 05 56 54 51 53 50 54 59 59 57 54 51 54 4C 00 50 E4 A9 01 68";
constexpr const char* kExtendedNotExpectingReply =
    "55 FF 21 03 05 00 17 E7 57 54 53 65 54 59 59 57 54 5D 54 4C 00 6B 11 17 7D 54 57 6A 50 2B "
    "F9 0E C1";

TEST(MstpMessage, ReadsEveryTypeAndTellsABadCheckWithTheValueExpected) {
    const struct {
        std::string hex;
        const char* summary;
        const char* problem;
    } cases[] = {
        {kToken, "Token from 1 to 2", ""},
        {kPollForMaster, "Poll For Master from 1 to 3", ""},
        {kReplyToPoll, "Reply To Poll For Master from 3 to 1", ""},
        {kTestRequest, "Test Request from 1 to 3, 2 bytes", ""},
        {kTestResponse, "Test Response from 3 to 1, 2 bytes", ""},
        {kDataExpectingReply, "BACnet Data Expecting Reply from 3 to 5, 13 bytes", ""},
        {kDataNotExpectingReply, "BACnet Data Not Expecting Reply from 5 to 3, 19 bytes", ""},
        {kReplyPostponed, "Reply Postponed from 5 to 3", ""},
        {kExtendedExpectingReply, "BACnet Extended Data Expecting Reply from 3 to 5, 13 bytes", ""},
        {kExtendedNotExpectingReply,
         "BACnet Extended Data Not Expecting Reply from 5 to 3, 19 bytes", ""},
        // frame(0x80, 4, 3, b"\x07") and frame(9, 4, 3).
        {"55 FF 80 04 03 00 01 48 07 C7 84", "Proprietary Frame 0x80 from 3 to 4, 1 byte", ""},
        {"55 FF 09 04 03 00 00 C9", "Frame Type 9 from 3 to 4", ""},
        {"FF", "pad, 1 byte", ""},
        {"FF FF", "pad, 2 bytes", ""},
        // The token's destination changed: crc(00 03 01 00 00) is FA.
        {"55 FF 00 03 01 00 00 73", "MS/TP frame, header damaged", "header CRC bad (expected FA)"},
        // The request's last data byte 55 made 56: crc of its data is B33E, low byte first.
        {"55 FF 05 05 03 00 0D 98 01 04 00 05 01 0C 0C 02 00 00 01 19 56 A5 81",
         "BACnet Data Expecting Reply from 3 to 5, 13 bytes", "data CRC bad (expected 3E B3)"},
        // The extended request's data byte 0C made 0D under the encoding (59 made 58): the
        // CRC-32K of that data is A0314E14.
        {"55 FF 20 05 03 00 11 05 56 54 51 53 50 54 58 59 57 54 51 54 4C 00 50 E4 A9 01 68",
         "BACnet Extended Data Expecting Reply from 3 to 5, 13 bytes",
         "data CRC-32K bad (expected 14 4E 31 A0)"},
        // Its first code byte 03 made 40, past the data's end.
        {"55 FF 20 05 03 00 11 05 15 54 51 53 50 54 59 59 57 54 51 54 4C 00 50 E4 A9 01 68",
         "BACnet Extended Data Expecting Reply from 3 to 5", "COBS encoding bad"},
        // A sound header telling 502 bytes of data.
        {"55 FF 05 05 03 01 F6 9B", "BACnet Data Expecting Reply from 3 to 5",
         "length 502 above 501"},
    };
    for (const auto& c : cases) {
        const MstpMessage message = MstpMessage::Read(Hex(c.hex));
        std::string summary;
        message.AppendSummary(summary);
        EXPECT_EQ(summary, c.summary) << c.hex;
        EXPECT_EQ(message.Problem(), c.problem) << c.hex;
    }
    const MstpMessage request = MstpMessage::Read(Hex(kDataExpectingReply));
    EXPECT_TRUE(request.whole);
    EXPECT_EQ(request.type, 5);
    EXPECT_EQ(request.destination, 5);
    EXPECT_EQ(request.source, 3);
    EXPECT_EQ(request.length, 13);
}

TEST(MstpFramer, CutsFramesByTheirLengthAndEndsDamagedOnesWhereTheyCanEnd) {
    struct Record {
        std::int32_t port;
        std::int64_t micros;
        std::string hex;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::vector<std::string> rows;
    };
    const std::string token = kToken;
    const Case cases[] = {
        {"every type, several in one record",
         {{1, 100'000,
           token + " " + kPollForMaster + " " + kReplyToPoll + " " + kTestRequest + " " +
               kTestResponse + " " + kDataExpectingReply + " " + kDataNotExpectingReply + " " +
               kReplyPostponed + " " + kExtendedExpectingReply + " " + kExtendedNotExpectingReply}},
         {"1: Token from 1 to 2 | ", "1: Poll For Master from 1 to 3 | ",
          "1: Reply To Poll For Master from 3 to 1 | ", "1: Test Request from 1 to 3, 2 bytes | ",
          "1: Test Response from 3 to 1, 2 bytes | ",
          "1: BACnet Data Expecting Reply from 3 to 5, 13 bytes | ",
          "1: BACnet Data Not Expecting Reply from 5 to 3, 19 bytes | ",
          "1: Reply Postponed from 5 to 3 | ",
          "1: BACnet Extended Data Expecting Reply from 3 to 5, 13 bytes | ",
          "1: BACnet Extended Data Not Expecting Reply from 5 to 3, 19 bytes | "}},
        {"a frame over three records, its header cut",
         {{1, 100'000, "55 FF 05 05"},
          {1, 110'000, "03 00 0D 98 01 04 00 05 01"},
          {1, 120'000, "0C 0C 02 00 00 01 19 55 A5 81"}},
         {"1: BACnet Data Expecting Reply from 3 to 5, 13 bytes | "}},
        {"noise before a preamble, a lone 55 and FF among it",
         {{1, 100'000, std::string("FF 55 00 FF ") + kToken}},
         {"1: 4 bytes | incomplete", "1: Token from 1 to 2 | "}},
        {"a pad after a frame, and at the capture's end, is sound",
         {{1, 100'000, token + " FF " + kTestRequest + " FF"}, {1, 110'000, "FF"}},
         {"1: Token from 1 to 2 | ", "1: pad, 1 byte | ", "1: Test Request from 1 to 3, 2 bytes | ",
          "1: pad, 2 bytes | "}},
        {"a bad data CRC; the frame still ends by its length",
         {{1, 100'000,
           std::string("55 FF 05 05 03 00 0D 98 01 04 00 05 01 0C 0C 02 00 00 01 19 56 A5 81 ") +
               kToken}},
         {"1: BACnet Data Expecting Reply from 3 to 5, 13 bytes | data CRC bad (expected 3E B3)",
          "1: Token from 1 to 2 | "}},
        {"a damaged header runs to the next preamble",
         {{1, 100'000, std::string("55 FF 00 03 01 00 00 73 AA ") + kToken}},
         {"1: MS/TP frame, header damaged | header CRC bad (expected FA)",
          "1: Token from 1 to 2 | "}},
        {"a damaged header waits for the next preamble across records",
         {{1, 100'000, "55 FF 00 03 01 00 00 73 AA"},
          {1, 110'000, "BB 55"},
          {1, 120'000, "FF 00 02 01 00 00 73"}},
         {"1: MS/TP frame, header damaged | header CRC bad (expected FA)",
          "1: Token from 1 to 2 | "}},
        {"a sound header of a length too long is a frame of its own",
         {{1, 100'000, std::string("55 FF 05 05 03 01 F6 9B ") + kToken}},
         {"1: BACnet Data Expecting Reply from 3 to 5 | length 502 above 501",
          "1: Token from 1 to 2 | "}},
        {"a frame left unfinished ends at a silence",
         {{1, 100'000, "55 FF 05 05 03 00 0D 98 01 04"}, {1, 300'000, kToken}},
         {"1: 10 bytes | incomplete", "1: Token from 1 to 2 | "}},
        {"a frame that the capture's end cuts off",
         {{2, 100'000, "55 FF 05"}},
         {"2: 3 bytes | incomplete"}},
    };
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Mstp;
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CKovBloc>> records;
        for (const Record& record : c.records) {
            records.push_back(RecordOf(record.port, record.micros, Hex(record.hex)));
        }
        EXPECT_EQ(AnalysedRows(options, LineSettings{9600, 8, 'N', 1}, records), c.rows) << c.what;
    }
}

}  // namespace
}  // namespace korvane
