// The catalogue of check values: each check against its published value for "123456789", by name
// and by its parameters, and descriptions that name what is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "CheckCalculator.h"
#include "CheckCatalogue.h"

namespace korvane {
namespace {

std::span<const std::uint8_t> Ascii(const char* text) {
    return {reinterpret_cast<const std::uint8_t*>(text), std::char_traits<char>::length(text)};
}

TEST(CheckCatalogue, EveryCheckGivesItsPublishedValueFor123456789) {
    struct Case {
        const char* name;
        std::uint32_t check;
    };
    // The CRCs' published check values; the sums by hand: the digits' bytes 0x31..0x39 add up
    // to 0x1DD, their XOR is 0x31. CRC-8/MSTP's and CRC-32K's by a bit-at-a-time Python
    // register, independent of the tables: crc ^= byte, then 8 times crc = crc >> 1 ^ (poly if
    // crc & 1), with the reflected polynomials 0x81 and 0xEB31D82E, from all ones, complemented;
    // CRC-8/MSTP's also by its standard's shift-XOR formula.
    const Case cases[] = {
        {"CRC-16/MODBUS", 0x4B37},
        {"CRC-16/CCITT-FALSE", 0x29B1},
        {"CRC-16/KERMIT", 0x2189},
        {"CRC-16/XMODEM", 0x31C3},
        {"CRC-16/DNP", 0xEA82},
        {"CRC-8", 0xF4},
        {"CRC-32", 0xCBF43926},
        {"CRC-8/MSTP", 0x89},
        {"CRC-16/X-25", 0x906E},
        {"CRC-32K", 0x2D3DD0AE},
        {"sum-8", 0xDD},
        {"XOR-8", 0x31},
        {"LRC", 0x23},
    };
    EXPECT_EQ(checkCatalogue::All().size(), std::size(cases));
    for (const Case& c : cases) {
        const CheckParameters* check = checkCatalogue::Named(c.name);
        ASSERT_NE(check, nullptr) << c.name;
        EXPECT_EQ(CheckCalculator(*check).Compute(Ascii("123456789")), c.check) << c.name;
    }
}

TEST(CheckCatalogue, OtherNamesAndCaseFindTheSameCheck) {
    const struct {
        const char* name;
        const char* found;  // nullptr: none
    } cases[] = {
        {"crc-16/modbus", "CRC-16/MODBUS"},
        {"CRC-16/IBM-3740", "CRC-16/CCITT-FALSE"},
        {"CRC-8/SMBUS", "CRC-8"},
        {"crc-32/iso-hdlc", "CRC-32"},
        {"CRC-16/IBM-SDLC", "CRC-16/X-25"},
        {"lrc", "LRC"},
        {"CRC-16", nullptr},
        {"", nullptr},
        {"CRC-16/MODBUS ", nullptr},
    };
    for (const auto& c : cases) {
        const CheckParameters* check = checkCatalogue::Named(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(check, nullptr) << c.name;
        } else {
            ASSERT_NE(check, nullptr) << c.name;
            EXPECT_STREQ(check->name, c.found);
        }
    }
}

TEST(CheckParameters, ADescribedCrcGivesThePublishedValue) {
    const struct {
        const char* text;
        std::uint32_t check;
    } cases[] = {
        {"width=16 poly=0x8005 init=0xFFFF refin=true refout=true xorout=0", 0x4B37},
        {"poly=0x1021 width=16 init=0xffff", 0x29B1},  // the rest default to false and 0
        {"width=16,poly=0x3D65,refin=1,refout=1,xorout=0xFFFF", 0xEA82},
        {"width=8 poly=7", 0xF4},
        {"width=32 poly=0x04C11DB7 init=0xFFFFFFFF refin=true refout=true xorout=0xFFFFFFFF",
         0xCBF43926},
        // Reflected in but not out: CRC-16/KERMIT's register before it is reflected back, 0x2189
        // bit for bit the other way round (0010 0001 1000 1001 read backwards).
        {"width=16 poly=0x1021 refin=true refout=false", 0x9184},
    };
    for (const auto& c : cases) {
        std::string problem;
        const auto crc = CheckParameters::Described(c.text, problem);
        ASSERT_TRUE(crc) << c.text << ": " << problem;
        EXPECT_EQ(CheckCalculator(*crc).Compute(Ascii("123456789")), c.check) << c.text;
    }
}

TEST(CheckParameters, AWrongDescriptionNamesTheField) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"poly=0x8005", "width is missing"},
        {"width=16", "poly is missing"},
        {"width=7 poly=0x07", "width takes 8 to 32 bits"},
        {"width=33 poly=0x07", "width takes 8 to 32 bits"},
        {"width=16 poly=0x18005", "poly does not fit in 16 bits"},
        {"width=16 poly=0x8005 init=0x10000", "init does not fit in 16 bits"},
        {"width=16 poly=0x8005 xorout=x", "xorout takes a number (0x1021 or 4129)"},
        {"width=16 poly=0x8004", "poly must be odd (its lowest term is 1)"},
        {"width=16 poly=0x8005 refin=maybe", "refin takes true or false"},
        {"width=16 poly=0x8005 reflect=true",
         "unknown field 'reflect' (width, poly, init, refin, refout, xorout)"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(CheckParameters::Described(c.text, problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

TEST(CheckCalculator, ACheckSentLowByteFirstHoldsOnlyWhereEveryByteMatches) {
    const CheckCalculator dnp(checkCatalogue::kCrc16Dnp);
    // A DNP3 link header: 05 64 05 C0 01 00 00 04 and its CRC E9 21, low byte first.
    const std::uint8_t header[] = {0x05, 0x64, 0x05, 0xC0, 0x01, 0x00, 0x00, 0x04, 0xE9, 0x21};
    EXPECT_TRUE(dnp.HoldsLowFirst(std::span(header, 8), header + 8));
    const std::uint8_t swapped[] = {0x21, 0xE9};
    EXPECT_FALSE(dnp.HoldsLowFirst(std::span(header, 8), swapped));
    const CheckCalculator lrc(checkCatalogue::kLrc);
    const std::uint8_t lrcOf123[] = {0x23};
    EXPECT_TRUE(lrc.HoldsLowFirst(Ascii("123456789"), lrcOf123));
}

}  // namespace
}  // namespace korvane
