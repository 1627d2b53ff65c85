// DNP3 link frames: cut by the sizes their headers tell, their header and block CRCs checked (a
// bad block named), and read down to the application's function and object headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "Dnp3Message.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::AnalysedRows;
using test::Hex;
using test::RecordOf;

// The frames below, their CRCs computed by hand bit by bit (CRC-16/DNP, low byte first).
// Reset Link States from master 1024 to outstation 1.
constexpr const char* kReset = "05 64 05 C0 01 00 00 04 E9 21";
// Unconfirmed User Data, master 1024 to 1: a Read of classes 1, 2, 3 and 0 (one block).
constexpr const char* kRead =
    "05 64 14 C4 01 00 00 04 D7 60 C0 C1 01 3C 02 06 3C 03 06 3C 04 06 3C 01 06 7A 6F";
// Unconfirmed User Data, outstation 1 to 1024: a Response with IIN 00 00 and three 16-bit
// analog inputs with flags, 0 to 2 (two blocks: 16 bytes and 3).
constexpr const char* kResponse =
    "05 64 18 44 00 04 01 00 2F 00 C0 C1 81 00 00 1E 02 00 00 02 01 34 12 01 78 56 85 C8 01 BC "
    "9A D5 0E";
// Link Status, outstation 1 to 1024.
constexpr const char* kLinkStatus = "05 64 05 0B 00 04 01 00 5A 96";

// Addresses are sent low byte first with the destination ahead of the source, so 01 00 00 04 reads
// as "1024 to 1". After the header, C0 is the transport byte, C1 carries the application's
// sequence 1, 01 is Read, and each 3C xx 06 is group 60 with its variation and qualifier 06, which
// takes no range.
constexpr const char* kReadSummary =
    "Unconfirmed User Data from master 1024 to 1, transport FIR FIN seq 0: Read seq 1 g60v2 q06, "
    "g60v3 q06, g60v4 q06, g60v1 q06";
// Only one object header is listed: 1E 02 00 00 02 is group 30, variation 2, qualifier 00, points
// 0 to 2. The point values behind it are not shown, only "...". The damaged second blocks below
// change a byte of those values, so they keep this same summary.
constexpr const char* kResponseSummary =
    "Unconfirmed User Data from outstation 1 to 1024, transport FIR FIN seq 0: Response seq 1 "
    "IIN 0000 g30v2 q00 0-2, ...";

// Reads single frames straight from their bytes with no framer in between, so each input starts at
// 05 64 and holds exactly one frame. A problem does not stop the reading: a damaged frame still
// gives a summary of the bytes as they came.
TEST(Dnp3Message, ReadsTheLinkTransportAndApplicationHeaders) {
    const struct {
        std::string hex;
        const char* summary;
        // Empty for a sound frame. The case with length 3 carries a header CRC that holds, so the
        // length is what gets named; 5 is the least because the length counts the control byte and
        // the two addresses.
        const char* problem;
    } cases[] = {
        {kReset, "Reset Link States from master 1024 to 1", ""},
        {kLinkStatus, "Link Status from outstation 1 to 1024", ""},
        {kRead, kReadSummary, ""},
        {kResponse, kResponseSummary, ""},
        // One byte changed in each block (the first's last header then lacks its count), and in
        // the header.
        {"05 64 14 C4 01 00 00 04 D7 60 C0 C1 01 3C 02 06 3C 03 06 3C 04 06 3C 01 07 7A 6F",
         "Unconfirmed User Data from master 1024 to 1, transport FIR FIN seq 0: Read seq 1 g60v2 "
         "q06, g60v3 q06, g60v4 q06, ...",
         "CRC bad in block 1 of 1"},
        {"05 64 18 44 00 04 01 00 2F 00 C0 C1 81 00 00 1E 02 00 00 02 01 34 12 01 78 56 85 C8 01 "
         "BC 9B D5 0E",
         kResponseSummary, "CRC bad in block 2 of 2"},
        {"05 64 05 C0 02 00 00 04 E9 21", "Reset Link States from master 1024 to 2",
         "header CRC bad"},
        {"05 64 03 C0 01 00 00 04 30 4A", "Reset Link States from master 1024 to 1",
         "length 3 below 5"},
    };
    for (const auto& c : cases) {
        const Dnp3Message message = Dnp3Message::Read(Hex(c.hex));
        std::string summary;
        message.AppendSummary(summary);
        EXPECT_EQ(summary, c.summary) << c.hex;
        EXPECT_EQ(message.Problem(), c.problem) << c.hex;
    }
    const Dnp3Message reset = Dnp3Message::Read(Hex(kReset));
    EXPECT_TRUE(reset.whole);
    EXPECT_EQ(reset.destination, 1);
    EXPECT_EQ(reset.source, 1024);
    // The length byte 0x18 is 24, and 24 less the 5 for control and addresses leaves 19: a block
    // of 16 and one of 3. The CRC after each block is left out of userData.
    EXPECT_EQ(Dnp3Message::Read(Hex(kResponse)).userData.size(), 19u);
    EXPECT_EQ(Dnp3Message::ApplicationFunctionName(130), "Unsolicited Response");
    EXPECT_EQ(Dnp3Message::ApplicationFunctionName(5), "Direct Operate");
    // A code without a name falls back to its number, in hex here (99 is 0x63) but in decimal for
    // link functions, as in "Function 7" below.
    EXPECT_EQ(Dnp3Message::ApplicationFunctionName(99), "Function 0x63");
    // Link codes are numbered separately for the two sides of an exchange, so a code has a name
    // only together with this flag.
    EXPECT_EQ(Dnp3Message::LinkFunctionName(true, 9), "Request Link Status");
    EXPECT_EQ(Dnp3Message::LinkFunctionName(false, 7), "Function 7");
}

// Here the bytes come as timed records, and the expected rows show where frames were cut. A header
// whose CRC holds gives the size: 0x18 makes 10 + 16 + 2 + 3 + 2 = 33 bytes. When the header CRC
// fails, its length cannot be relied on, so the frame runs to the next 05 64 and takes the stray
// AA with it.
TEST(Dnp3Framer, CutsFramesByTheirSizeAndEndsDamagedOnesWhereTheyCanEnd) {
    struct Record {
        std::int32_t port;
        std::int64_t micros;
        std::string hex;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        // Port, summary, status and role. An empty status leaves two spaces before the role, and
        // an incomplete frame shows its count of bytes in place of a summary.
        std::vector<std::string> rows;
    };
    const std::string read = kRead;
    const std::string response = kResponse;
    // A start may itself be split: the 05 ending one record has to be held until the 64 opening
    // the next shows that a new frame begins. In the noise 00 05 FF, the 05 starts nothing, as no
    // 64 follows it.
    const Case cases[] = {
        {"a request and its response, each in one record",
         {{1, 100'000, read}, {2, 150'000, response}},
         {std::string("1: ") + kReadSummary + " |  <req>",
          std::string("2: ") + kResponseSummary + " |  <resp>"}},
        {"two frames in one record, one over two records with a pause between",
         {{1, 100'000, std::string(kReset) + " " + kRead},
          {2, 150'000, "05 64 18 44 00 04 01 00 2F 00 C0 C1 81"},
          {2, 170'000, "00 00 1E 02 00 00 02 01 34 12 01 78 56 85 C8 01 BC 9A D5 0E"}},
         {"1: Reset Link States from master 1024 to 1 |  <req>",
          std::string("1: ") + kReadSummary + " |  <req>",
          std::string("2: ") + kResponseSummary + " |  <resp>"}},
        {"bytes before a start, a damaged second block",
         {{2, 100'000,
           "00 05 FF 05 64 18 44 00 04 01 00 2F 00 C0 C1 81 00 00 1E 02 00 00 02 01 34 12 01 78 "
           "56 85 C8 01 BC 9B D5 0E"}},
         {"2: 3 bytes | incomplete",
          std::string("2: ") + kResponseSummary + " | CRC bad in block 2 of 2 <resp>"}},
        {"a damaged header runs to the next start",
         {{1, 100'000, std::string("05 64 05 C0 02 00 00 04 E9 21 AA ") + kReset}},
         {"1: Reset Link States from master 1024 to 2 | header CRC bad <req>",
          "1: Reset Link States from master 1024 to 1 |  <req>"}},
        {"a sound header of a length below 5 is a frame of its own",
         {{1, 100'000, std::string("05 64 03 C0 01 00 00 04 30 4A ") + kReset}},
         {"1: Reset Link States from master 1024 to 1 | length 3 below 5 <req>",
          "1: Reset Link States from master 1024 to 1 |  <req>"}},
        {"a damaged header waits for the next start across records",
         {{1, 100'000, "05 64 05 C0 02 00 00 04 E9 21 AA"},
          {1, 110'000, "BB 05"},
          {1, 120'000, "64 05 C0 01 00 00 04 E9 21"}},
         {"1: Reset Link States from master 1024 to 2 | header CRC bad <req>",
          "1: Reset Link States from master 1024 to 1 |  <req>"}},
        {"a frame left unfinished ends at a silence",
         {{1, 100'000, "05 64 14 C4 01 00 00 04 D7 60 C0 C1"}, {1, 300'000, kReset}},
         {"1: 12 bytes | incomplete <req>", "1: Reset Link States from master 1024 to 1 |  <req>"}},
        {"a frame that the capture's end cuts off",
         {{1, 100'000, "05 64 14 C4 01"}},
         {"1: 5 bytes | incomplete <req>"}},
    };
    FrameOptions options;
    // Must be set, since options left as they are cut Modbus RTU.
    options.protocol = FrameOptions::Protocol::Dnp3;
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
