// Whatever comes on a line, every byte is in exactly one frame, in order: sound frames, damaged
// ones, noise and pieces in records cut anywhere, through each framer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "CustomFramer.h"
#include "Dnp3Framer.h"
#include "Ft12Framer.h"
#include "ModbusAsciiFramer.h"
#include "MstpFramer.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Hex;
using test::RecordOf;

// Writes each value in decimal with a space after it. The space keeps different bytes from giving
// the same text: 1, 23 becomes "1 23 " and 12, 3 becomes "12 3 ".
std::string HexText(const FrameBytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += std::to_string(byte) + ' ';
    }
    return text;
}

// Builds the bare framer for the second half of the test, which feeds it directly without a
// FrameAnalyzer. For the custom protocol, options.custom must already have been filled by
// DescribeCustom.
std::unique_ptr<Framer> MakeFramer(const FrameOptions& options) {
    const FrameOptions::Protocol protocol = options.protocol;
    if (protocol == FrameOptions::Protocol::Custom) {
        return std::make_unique<CustomFramer>(options.custom, 1'000'000);
    }
    if (protocol == FrameOptions::Protocol::Dnp3) {
        return std::make_unique<Dnp3Framer>(1'000'000);
    }
    if (protocol == FrameOptions::Protocol::Mstp) {
        return std::make_unique<MstpFramer>(1'000'000);
    }
    if (protocol == FrameOptions::Protocol::Iec101) {
        return std::make_unique<Ft12Framer>(1'000'000, 1);
    }
    // Whatever protocol has no branch above ends up here. A new protocol among the cases needs its
    // own branch, or the comparison of the two ways of feeding would run on this framer instead
    // and could still pass.
    return std::make_unique<ModbusAsciiFramer>(ModbusAsciiFramer::Timing{1'000'000, 1'000'000},
                                               ModbusAsciiFramer::Carries::Both);
}

// Each case makes 200 random lines and checks two things on each: that the analyzer's frames,
// joined together, give back exactly the bytes sent, and that a framer cuts alike whether it gets
// a record at once or byte by byte. Neither check says which cuts are right; that is left to tests
// with fixed frames.
TEST(FramedBytes, EveryByteIsInOneFrameInOrderWhateverTheLineCarries) {
    const struct {
        FrameOptions::Protocol protocol;
        std::vector<std::vector<std::uint8_t>> pieces;  // sound frames and fragments of them
        // Used only with the Custom protocol; it is also printed on a failure, to tell the custom
        // cases apart.
        const char* description = "";                   // of the custom framing
    } cases[] = {
        {FrameOptions::Protocol::ModbusAscii,
         {Bytes(":1103006B00037E\r\n"), Bytes(":110306AE4156524340CC\r\n"), Bytes(":"),
          Bytes("\r\n"), Bytes("1103"), Bytes(":1183026A\r\n")}},
        {FrameOptions::Protocol::Dnp3,
         {Hex("05 64 05 C0 01 00 00 04 E9 21"),
          Hex("05 64 18 44 00 04 01 00 2F 00 C0 C1 81 00 00 1E 02 00 00 02 01 34 12 01 78 56 85 "
              "C8 01 BC 9A D5 0E"),
          Hex("05 64"), Hex("05"), Hex("64 FF 05 64 05"), Hex("05 64 FF C0 01 00 00 04 E9 21")}},
        {FrameOptions::Protocol::Iec101,
         {Hex("E5"), Hex("10 49 01 4A 16"), Hex("68 09 09 68 73 01 64 01 06 01 00 00 14 F4 16"),
          Hex("68 09"), Hex("10"), Hex("68 09 0A 68 73"), Hex("16 68 68 68 68")}},
        {FrameOptions::Protocol::Mstp,
         {Hex("55 FF 00 02 01 00 00 73"), Hex("55 FF 03 03 01 00 02 8C 01 02 8D 35"),
          Hex("55 FF 20 05 03 00 11 05 56 54 51 53 50 54 59 59 57 54 51 54 4C 00 50 E4 A9 01 68"),
          Hex("55 FF"), Hex("55"), Hex("FF 55 FF 00 03"), Hex("55 FF 00 03 01 00 00 73"),
          Hex("55 FF 05 05 03 01 F6 9B")}},
        {FrameOptions::Protocol::Custom,
         {Hex("C0 01 DB DC C1 C0"), Hex("C0"), Hex("DB"), Hex("DB DD 05 C0")},
         "stuffing slip\ncheck sum-8\nsilence 1 ms"},
        {FrameOptions::Protocol::Custom,
         {Hex("03 11 22 02 33 00"), Hex("00"), Hex("05 11"), Hex("01 01 00")},
         "stuffing cobs"},
        {FrameOptions::Protocol::Custom,
         {Hex("7E 01 7D 5E 02 7D 5D 7E"), Hex("7E"), Hex("7D"), Hex("7E 01 02 04 7E")},
         "stuffing hdlc\ncheck XOR-8"},
        {FrameOptions::Protocol::Custom,
         {Hex("AA 02 10 20 32"), Hex("AA"), Hex("AA 00"), Hex("AA FF 01")},
         "start AA\nlength offset=1 size=1 counts=payload\ncheck sum-8 from=1"},
        {FrameOptions::Protocol::Custom,
         {Hex("3A 41 0D 0A"), Hex("3A"), Hex("0D"), Hex("0A 3A 0D 0A")},
         "start 3A\nend 0D 0A\nsilence 5 ms"},
        {FrameOptions::Protocol::Custom,
         {Hex("11 22 0D 33"), Hex("0D"), Hex("0D 0D")},
         "end 0D\ncheck XOR-8 at=last"},
    };
    // One generator runs through all cases and lines, so an added case, piece or draw changes
    // every line that comes after it. A failing line can be repeated only by running the ones
    // before it too.
    std::mt19937 random(12345);  // the same line on every run
    for (const auto& c : cases) {
        for (int line = 0; line < 200; ++line) {
            std::vector<std::uint8_t> sent;
            const int pieces = 1 + static_cast<int>(random() % 20);
            for (int i = 0; i < pieces; ++i) {
                // Pieces are drawn with repeats and joined without a gap, so a fragment such as a
                // lone start may run into a sound frame and has to be told from it.
                const auto& piece = c.pieces[random() % c.pieces.size()];
                sent.insert(sent.end(), piece.begin(), piece.end());
                if (random() % 4 == 0) {
                    sent.push_back(static_cast<std::uint8_t>(random()));  // noise
                }
                if (random() % 8 == 0 && !sent.empty()) {
                    // Flips one bit of any byte so far, not just of the latest piece: a colon, 3A,
                    // becomes 2A and no longer starts a frame. Hitting the same byte twice
                    // restores it.
                    sent[random() % sent.size()] ^= 0x10;  // a byte changed
                }
            }
            // Records of any size, some a long silence after the one before.
            std::vector<std::unique_ptr<CKovBloc>> records;
            std::int64_t micros = 100'000;
            for (std::size_t at = 0; at < sent.size();) {
                // From 1 to 40 bytes, cut to what is left. It is never 0 while the loop runs, so
                // the loop always moves on.
                const std::size_t size = std::min<std::size_t>(1 + random() % 40, sent.size() - at);
                // About one record in three comes 1.5 s after the one before, longer than the
                // 1'000'000 ticks given to the framers, and the others 2 ms after.
                micros += random() % 3 == 0 ? 1'500'000 : 2'000;
                records.push_back(RecordOf(1, micros,
                                           {sent.begin() + static_cast<long>(at),
                                            sent.begin() + static_cast<long>(at + size)}));
                at += size;
            }
            FrameOptions options;
            options.protocol = c.protocol;
            std::string wrong;
            if (c.protocol == FrameOptions::Protocol::Custom) {
                // Stops the whole test, as the lines below need a custom framing that was
                // understood; the reason is in wrong.
                ASSERT_TRUE(options.DescribeCustom(c.description, wrong)) << wrong;
            }
            // The second port keeps number 0, which stands for no port, as all records are of port
            // 1.
            std::array<FrameSplitter::Port, 2> ports{};
            ports[0] = {1, LineSettings{9600, 8, 'N', 1}};
            FrameAnalyzer analyzer(options, ports, 1'000'000);
            std::vector<AnalysedFrame> frames;
            std::uint64_t number = 0;
            for (const auto& record : records) {
                analyzer.Add(number++, *record, frames);
            }
            // Gives out the bytes still held for a frame that never ended; without it the end of
            // the line would be missing from framed.
            analyzer.Finish(frames);
            std::vector<std::uint8_t> framed;
            for (const AnalysedFrame& row : frames) {
                // Checked by itself, because an empty frame adds nothing to framed and the
                // comparison below could not notice it.
                EXPECT_FALSE(row.frame.bytes.empty());
                framed.insert(framed.end(), row.frame.bytes.begin(), row.frame.bytes.end());
                // Every row reads without a fault, whatever its bytes.
                (void)frameCells::Row(row, c.protocol, 0, 1'000'000, options.custom.get());
            }
            // One comparison finds lost, doubled and reordered bytes alike.
            ASSERT_EQ(framed, sent)
                << FrameOptions::NameOf(c.protocol) << c.description << " line " << line;
            // A framer given the bytes one at a time cuts the same frames as given them a record
            // at a time.
            std::vector<std::string> byRecord;
            std::vector<std::string> byByte;
            for (const bool oneAtATime : {false, true}) {
                // A new framer for each way of feeding, so that nothing held from the first pass
                // reaches the second.
                const auto framer = MakeFramer(options);
                std::vector<Frame> cut;
                std::int64_t last = -1;
                for (std::size_t r = 0; r < records.size(); ++r) {
                    const CKovBloc& record = *records[r];
                    ByteRun run;
                    // Points into the record without copying, so records must outlive the run.
                    run.values = record.data.get();
                    run.count = record.length;
                    run.times = {record.startTicks, record.startTicks, 1};
                    // The first run has nothing before it and gets -1. After that, the silence
                    // counts from the end of the previous record at one tick a byte: a start of
                    // 102'000 with 30 bytes sets last to 102'030, and a next start of 104'000
                    // gives 1'970.
                    run.silenceTicks = last < 0 ? -1 : record.startTicks - last;
                    run.record = r;
                    // Told before the run's own bytes, since it lies ahead of them and may end a
                    // frame still open. Both ways of feeding get the same silences, so only the
                    // portioning of the bytes differs.
                    if (run.silenceTicks > 0) {
                        framer->Silence(run.silenceTicks, cut);
                    }
                    if (oneAtATime) {
                        for (std::uint32_t i = 0; i < run.count; ++i) {
                            framer->Add(run.Byte(i), cut);
                        }
                    } else {
                        framer->AddRun(run, cut);
                    }
                    last = record.startTicks + record.length;
                }
                framer->Finish(cut);
                for (const Frame& frame : cut) {
                    (oneAtATime ? byByte : byRecord)
                        .push_back(HexText(frame.bytes) + (frame.checkFailed ? " bad" : "") +
                                   (frame.incomplete ? " incomplete" : ""));
                }
            }
            // The texts hold the bytes and both flags, so a frame cut at the same place but judged
            // differently fails too.
            ASSERT_EQ(byByte, byRecord)
                << FrameOptions::NameOf(c.protocol) << c.description << " line " << line;
        }
    }
}

}  // namespace
}  // namespace korvane
