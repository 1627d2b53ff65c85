// IEC 60870-5-101 and -103 link frames of format FT 1.2: cut by their starts and the sizes their
// headers tell, their checksums and ends checked, and read to the control field and the ASDU's
// type, cause, common address and first information object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "Ft12Message.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::AnalysedRows;
using test::Hex;
using test::RecordOf;
using Standard = Ft12Message::Standard;

// The frames below, their checksums added up by hand (the bytes from the control to the ASDU's
// end, modulo 256).
// Request Link Status to station 1: 49 + 01 = 4A.
constexpr const char* kRequestStatus = "10 49 01 4A 16";
// Status of link from station 1: 0B + 01 = 0C.
constexpr const char* kLinkStatus = "10 0B 01 0C 16";
// General interrogation of common address 1 (C_IC_NA_1, activation, IOA 0, QOI 20), sent with
// FCB and FCV: 73 + 01 + 64 + 01 + 06 + 01 + 00 + 00 + 14 = F4.
constexpr const char* kInterrogation = "68 09 09 68 73 01 64 01 06 01 00 00 14 F4 16";
// A spontaneous single point of station 1, IOA 100 on: 08 + 01 + 01 + 01 + 03 + 01 + 64 + 00 +
// 01 = 74.
constexpr const char* kSinglePoint = "68 09 09 68 08 01 01 01 03 01 64 00 01 74 16";

constexpr const char* kInterrogationSummary =
    "Primary User Data Confirm FCB 1 FCV 1, address 1: C_IC_NA_1 Interrogation command, 1 "
    "object, COT Activation (6), CA 1, IOA 0";
constexpr const char* kSinglePointSummary =
    "Secondary User Data Respond ACD 0 DFC 0, address 1: M_SP_NA_1 Single-point information, 1 "
    "object, COT Spontaneous (3), CA 1, IOA 100";

TEST(Ft12Message, ReadsTheControlFieldAndTheAsdu) {
    const struct {
        Standard standard;
        int addressSize;
        std::string hex;
        const char* summary;
        const char* problem;
    } cases[] = {
        {Standard::Iec101, 1, "E5", "Single character E5 (acknowledgement)", ""},
        {Standard::Iec101, 1, kRequestStatus, "Primary Request Link Status FCB 0 FCV 0, address 1",
         ""},
        {Standard::Iec101, 1, kLinkStatus, "Secondary Link Status ACD 0 DFC 0, address 1", ""},
        // Request class 1 data with FCB and FCV: 7A + 01 = 7B; a secondary ACK with ACD.
        {Standard::Iec101, 1, "10 7A 01 7B 16",
         "Primary Request Class 1 Data FCB 1 FCV 1, address 1", ""},
        {Standard::Iec101, 1, "10 20 01 21 16", "Secondary ACK ACD 1 DFC 0, address 1", ""},
        {Standard::Iec101, 1, kInterrogation, kInterrogationSummary, ""},
        {Standard::Iec101, 1, kSinglePoint, kSinglePointSummary, ""},
        // Two-byte link address 0x0201: 49 + 01 + 02 = 4C.
        {Standard::Iec101, 2, "10 49 01 02 4C 16",
         "Primary Request Link Status FCB 0 FCV 0, address 513", ""},
        // The same interrogation to link address 0x0201: F4 + 02 = F6; a negative test cause
        // (0x40 | 0x80 | 7 = C7): F6 - 06 + C7 = B7.
        {Standard::Iec101, 2, "68 0A 0A 68 73 01 02 64 01 C7 01 00 00 14 B7 16",
         "Primary User Data Confirm FCB 1 FCV 1, address 513: C_IC_NA_1 Interrogation command, 1 "
         "object, COT Activation confirmation (7) negative test, CA 1, IOA 0",
         ""},
        // A byte changed (the SIQ 01 to 00): the checksum still says 74, the sum is 73.
        {Standard::Iec101, 1, "68 09 09 68 08 01 01 01 03 01 64 00 00 74 16",
         "Secondary User Data Respond ACD 0 DFC 0, address 1: M_SP_NA_1 Single-point information, "
         "1 object, COT Spontaneous (3), CA 1, IOA 100",
         "checksum bad (expected 73)"},
        {Standard::Iec101, 1, "10 49 01 4A 17",
         "Primary Request Link Status FCB 0 FCV 0, address 1", "no end 16"},
        {Standard::Iec101, 1, "68 09 0A 68 73 01 64 01 06 01 00 00 14 F4 16", kInterrogationSummary,
         "header's lengths or starts differ"},
        // An ASDU too short to read: 73 + 01 + FF + 01 = 174, so 74, not 75.
        {Standard::Iec101, 1, "68 04 04 68 73 01 FF 01 75 16",
         "Primary User Data Confirm FCB 1 FCV 1, address 1", "checksum bad (expected 74)"},
        // 103: a general interrogation (type 7, VSQ 81, cause 9, address 1, FUN 255 INF 0, scan
        // number 5): 73 + 01 + 07 + 81 + 09 + 01 + FF + 00 + 05 = 20A, so 0A.
        {Standard::Iec103, 1, "68 09 09 68 73 01 07 81 09 01 FF 00 05 0A 16",
         "Primary User Data Confirm FCB 1 FCV 1, address 1: General interrogation, SQ 1, 1 "
         "object, COT General interrogation (9), CA 1, FUN 255 INF 0",
         ""},
        // 103: a time-tagged message of FUN 160 INF 16 (DPI 2, time 01 02 03 04, SIN 01):
        // 08 + 01 + 01 + 81 + 01 + 01 + A0 + 10 + 02 + 01 + 02 + 03 + 04 + 01 = 24A, so 4A.
        {Standard::Iec103, 1, "68 0E 0E 68 08 01 01 81 01 01 A0 10 02 01 02 03 04 01 4A 16",
         "Secondary User Data Respond ACD 0 DFC 0, address 1: Time-tagged message, SQ 1, 1 object, "
         "COT Spontaneous (1), CA 1, FUN 160 INF 16",
         ""},
    };
    for (const auto& c : cases) {
        const auto bytes = Hex(c.hex);
        const Ft12Message message = Ft12Message::Read(bytes, c.standard, c.addressSize);
        std::string summary;
        message.AppendSummary(summary);
        EXPECT_EQ(summary, c.summary) << c.hex;
        EXPECT_EQ(message.Problem(), c.problem) << c.hex;
    }
    EXPECT_EQ(Ft12Message::TypeName(Standard::Iec101, 13),
              "M_ME_NC_1 Measured value, short floating point");
    EXPECT_EQ(Ft12Message::TypeName(Standard::Iec103, 13), "Type 13");
    EXPECT_EQ(Ft12Message::TypeName(Standard::Iec103, 20), "General command");
    EXPECT_EQ(Ft12Message::CauseName(Standard::Iec101, 20),
              "Interrogated by station interrogation");
    EXPECT_EQ(Ft12Message::CauseName(Standard::Iec103, 20), "Positive acknowledgement of command");
    EXPECT_EQ(Ft12Message::CauseName(Standard::Iec101, 50), "Cause 50");
    EXPECT_EQ(Ft12Message::FunctionName(true, 11), "Request Class 2 Data");
    EXPECT_EQ(Ft12Message::FunctionName(false, 9), "NACK No Data");
    EXPECT_EQ(Ft12Message::FunctionName(true, 7), "Function 7");
}

TEST(Ft12Framer, CutsFramesByTheirStartsAndSizesAndEndsDamagedOnesWhereTheyCanEnd) {
    struct Record {
        std::int32_t port;
        std::int64_t micros;
        std::string hex;
    };
    struct Case {
        const char* what;
        FrameOptions::Protocol protocol;
        int addressSize;
        std::vector<Record> records;
        std::vector<std::string> rows;
    };
    const std::string interrogation = std::string("1: ") + kInterrogationSummary + " |  <req> +";
    const std::string singlePoint = std::string("2: ") + kSinglePointSummary + " |  <resp>";
    const Case cases[] = {
        {"a request and its response, each in one record",
         FrameOptions::Protocol::Iec101,
         1,
         {{1, 100'000, kInterrogation}, {2, 150'000, kSinglePoint}},
         {interrogation, singlePoint}},
        {"several frames in one record, one over two records with a pause between",
         FrameOptions::Protocol::Iec101,
         1,
         {{1, 100'000, std::string(kRequestStatus) + " " + kInterrogation},
          {2, 150'000, "E5 68 09 09 68 08 01"},
          {2, 170'000, "01 01 03 01 64 00 01 74 16"}},
         // The first request is answered by none (the next request came), the second by E5;
         // the user data then answer no request.
         {"1: Primary Request Link Status FCB 0 FCV 0, address 1 | no response <req>",
          interrogation, "2: Single character E5 (acknowledgement) |  <resp>",
          std::string("2: ") + kSinglePointSummary + " | unexpected <resp>"}},
        {"bytes before a start, a damaged frame",
         FrameOptions::Protocol::Iec101,
         1,
         {{2, 100'000, "00 FF 68 09 09 68 08 01 01 01 03 01 64 00 00 74 16 E5"}},
         {"2: 2 bytes | incomplete",
          "2: Secondary User Data Respond ACD 0 DFC 0, address 1: M_SP_NA_1 Single-point "
          "information, 1 object, COT Spontaneous (3), CA 1, IOA 100 | checksum bad (expected "
          "73), unexpected <resp>",
          "2: Single character E5 (acknowledgement) | unexpected <resp>"}},
        {"a header whose lengths differ runs to the next start",
         FrameOptions::Protocol::Iec101,
         1,
         {{1, 100'000, std::string("68 09 0A 68 73 01 ") + kRequestStatus}},
         {"1: 6 bytes | header's lengths or starts differ <req>",
          "1: Primary Request Link Status FCB 0 FCV 0, address 1 |  <req>"}},
        {"a fixed frame of a two-byte link address",
         FrameOptions::Protocol::Iec101,
         2,
         {{1, 100'000, "10 49 01 02 4C 16 E5"}},
         {"1: Primary Request Link Status FCB 0 FCV 0, address 513 |  <req> +",
          "1: Single character E5 (acknowledgement) |  <resp>"}},
        {"103 takes a one-byte link address whatever the setting",
         FrameOptions::Protocol::Iec103,
         2,
         {{1, 100'000, std::string(kRequestStatus) + " " + kLinkStatus}},
         {"1: Primary Request Link Status FCB 0 FCV 0, address 1 |  <req> +",
          "1: Secondary Link Status ACD 0 DFC 0, address 1 |  <resp>"}},
        {"a frame left unfinished ends at a silence",
         FrameOptions::Protocol::Iec101,
         1,
         {{1, 100'000, "68 09 09 68 73 01"}, {1, 300'000, kRequestStatus}},
         {"1: 6 bytes | incomplete <req>",
          "1: Primary Request Link Status FCB 0 FCV 0, address 1 |  <req>"}},
        {"a frame that the capture's end cuts off",
         FrameOptions::Protocol::Iec101,
         1,
         {{1, 100'000, "10 49"}},
         {"1: 2 bytes | incomplete <req>"}},
    };
    for (const Case& c : cases) {
        FrameOptions options;
        options.protocol = c.protocol;
        options.linkAddressSize = c.addressSize;
        std::vector<std::unique_ptr<CKovBloc>> records;
        for (const Record& record : c.records) {
            records.push_back(RecordOf(record.port, record.micros, Hex(record.hex)));
        }
        EXPECT_EQ(AnalysedRows(options, LineSettings{9600, 8, 'N', 1}, records), c.rows) << c.what;
    }
}

// A primary request waits for the next secondary frame of its link address, or E5; User Data No
// Reply and a broadcast wait for none.
TEST(Ft12Transactions, PairsARequestWithTheNextResponseOfItsLinkAddress) {
    struct Record {
        std::int32_t port;
        std::int64_t micros;
        std::string hex;
    };
    const std::string status1 = "Primary Request Link Status FCB 0 FCV 0, address 1 | ";
    const struct {
        const char* what;
        std::vector<Record> records;
        std::vector<std::string> rows;
    } cases[] = {
        {"answered by its address",
         {{1, 100'000, kRequestStatus}, {2, 150'000, kLinkStatus}},
         {"1: " + status1 + " <req> +",
          "2: Secondary Link Status ACD 0 DFC 0, address 1 |  <resp>"}},
        // Station 2's Link Status: 0B + 02 = 0D.
        // The request still waits (the capture ends before its timeout).
        {"answered by another address",
         {{1, 100'000, kRequestStatus}, {2, 150'000, "10 0B 02 0D 16"}},
         {"1: " + status1 + " <req>",
          "2: Secondary Link Status ACD 0 DFC 0, address 2 | unexpected <resp>"}},
        {"answered by E5",
         {{1, 100'000, kRequestStatus}, {2, 150'000, "E5"}},
         {"1: " + status1 + " <req> +", "2: Single character E5 (acknowledgement) |  <resp>"}},
        {"unanswered beyond the timeout",
         {{1, 100'000, kRequestStatus}, {2, 2'500'000, kLinkStatus}},
         {"1: " + status1 + "no response <req>",
          "2: Secondary Link Status ACD 0 DFC 0, address 1 | unexpected <resp>"}},
        // User Data No Reply to station 1 and User Data Confirm to the broadcast address FF:
        // neither waits, the Link Status after them answers nothing. Their checksums: 44 + 01 +
        // 64 + 01 + 06 + 01 + 00 + 00 + 14 = C5; 73 + FF + 64 + 01 + 06 + 01 + 00 + 00 + 14 =
        // 1F2, so F2.
        {"no reply expected",
         {{1, 100'000, "68 09 09 68 44 01 64 01 06 01 00 00 14 C5 16"},
          {1, 200'000, "68 09 09 68 73 FF 64 01 06 01 00 00 14 F2 16"},
          {2, 250'000, kLinkStatus}},
         {"1: Primary User Data No Reply FCB 0 FCV 0, address 1: C_IC_NA_1 Interrogation "
          "command, 1 object, COT Activation (6), CA 1, IOA 0 |  <req>",
          "1: Primary User Data Confirm FCB 1 FCV 1, address 255: C_IC_NA_1 Interrogation "
          "command, 1 object, COT Activation (6), CA 1, IOA 0 |  <req>",
          "2: Secondary Link Status ACD 0 DFC 0, address 1 | unexpected <resp>"}},
    };
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Iec101;
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<CKovBloc>> records;
        for (const Record& record : c.records) {
            records.push_back(RecordOf(record.port, record.micros, Hex(record.hex)));
        }
        EXPECT_EQ(AnalysedRows(options, LineSettings{9600, 8, 'N', 1}, records), c.rows) << c.what;
    }
}

}  // namespace
}  // namespace korvane
