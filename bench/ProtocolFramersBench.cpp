// Each framer of the frames box on a capture of 1M records of its protocol beside Modbus RTU's on
// the frames benches' poll in the same run: the same master polling three units (one never
// answers, every 101st answer damaged), as Modbus RTU, Modbus ASCII, DNP3, IEC 60870-5-101 and
// -103 (FT 1.2 frames) and BACnet MS/TP (data frames), and the Modbus RTU poll cut by a description
// of Modbus RTU's framing (custom). Each is cut, checked, read and paired as the window and kovtool
// do it. Goal: each at most as slow as Modbus RTU (ratio <= 1.00); their frames are longer (ASCII
// twice the bytes, DNP3 three times), so the bytes per second are told too.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CheckCalculator.h"
#include "CheckCatalogue.h"
#include "FrameAnalyzer.h"
#include "ModbusCapture.h"

namespace korvane {
namespace {

constexpr std::size_t kRecords = 1'000'000;
constexpr std::int64_t kFrequency = 1'000'000'000;
constexpr LineSettings kLine{19200, 8, 2, 0};

using Records = std::vector<std::unique_ptr<CKovBloc>>;

// A Modbus RTU frame as Modbus ASCII: its CRC left out, the LRC in, in hex between ':' and CR LF.
std::vector<std::uint8_t> AsAscii(const CKovBloc& record) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::uint8_t* bytes = record.data.get();
    const std::size_t body = record.length - 2;
    std::uint8_t sum = 0;
    std::vector<std::uint8_t> text{':'};
    auto hex = [&](std::uint8_t byte) {
        text.push_back(static_cast<std::uint8_t>(kDigits[byte >> 4]));
        text.push_back(static_cast<std::uint8_t>(kDigits[byte & 0x0F]));
    };
    for (std::size_t i = 0; i < body; ++i) {
        hex(bytes[i]);
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    hex(static_cast<std::uint8_t>(-sum));
    text.push_back('\r');
    text.push_back('\n');
    return text;
}

std::vector<std::uint8_t> Dnp3Frame(std::uint8_t control, std::uint16_t destination,
                                    std::uint16_t source, const std::vector<std::uint8_t>& user) {
    static const CheckCalculator crc(checkCatalogue::kCrc16Dnp);
    std::vector<std::uint8_t> frame{0x05,
                                    0x64,
                                    static_cast<std::uint8_t>(5 + user.size()),
                                    control,
                                    static_cast<std::uint8_t>(destination),
                                    static_cast<std::uint8_t>(destination >> 8),
                                    static_cast<std::uint8_t>(source),
                                    static_cast<std::uint8_t>(source >> 8)};
    auto check = [&](std::size_t from) {
        const std::uint32_t value =
            crc.Compute(std::span(frame.data() + from, frame.size() - from));
        frame.push_back(static_cast<std::uint8_t>(value));
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    check(0);
    for (std::size_t at = 0; at < user.size(); at += 16) {
        const std::size_t start = frame.size();
        frame.insert(frame.end(), user.begin() + static_cast<std::ptrdiff_t>(at),
                     user.begin() + static_cast<std::ptrdiff_t>(std::min(at + 16, user.size())));
        check(start);
    }
    return frame;
}

// An FT 1.2 frame: `10 C A CS 16` without an ASDU, `68 L L 68 C A ASDU CS 16` with one.
std::vector<std::uint8_t> Ft12Frame(std::uint8_t control, std::uint8_t address,
                                    const std::vector<std::uint8_t>& asdu) {
    static const CheckCalculator sum(checkCatalogue::kSum8);
    std::vector<std::uint8_t> body{control, address};
    body.insert(body.end(), asdu.begin(), asdu.end());
    std::vector<std::uint8_t> frame;
    if (asdu.empty()) {
        frame = {0x10};
    } else {
        const auto length = static_cast<std::uint8_t>(body.size());
        frame = {0x68, length, length, 0x68};
    }
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(static_cast<std::uint8_t>(sum.Compute(body)));
    frame.push_back(0x16);
    return frame;
}

// A BACnet MS/TP frame: `55 FF`, type, destination, source, length, header CRC, then the data and
// their CRC where there are any.
std::vector<std::uint8_t> MstpFrame(std::uint8_t type, std::uint8_t destination,
                                    std::uint8_t source, const std::vector<std::uint8_t>& data) {
    static const CheckCalculator header(checkCatalogue::kCrc8Mstp);
    static const CheckCalculator crc(checkCatalogue::kCrc16X25);
    std::vector<std::uint8_t> frame{0x55,
                                    0xFF,
                                    type,
                                    destination,
                                    source,
                                    static_cast<std::uint8_t>(data.size() >> 8),
                                    static_cast<std::uint8_t>(data.size())};
    frame.push_back(static_cast<std::uint8_t>(header.Compute(std::span(frame.data() + 2, 5))));
    if (!data.empty()) {
        frame.insert(frame.end(), data.begin(), data.end());
        const std::uint32_t value = crc.Compute(data);
        frame.push_back(static_cast<std::uint8_t>(value));
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return frame;
}

std::unique_ptr<CKovBloc> Record(std::int64_t now, std::int32_t port,
                                 const std::vector<std::uint8_t>& bytes) {
    auto record = std::make_unique<CKovBloc>(now);
    record->port = port;
    record->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

Records Capture(FrameOptions::Protocol protocol) {
    Records records;
    records.reserve(kRecords + 2);
    std::int64_t now = 1'000'000'000;
    for (std::size_t i = 0; records.size() < kRecords; ++i) {
        if (protocol == FrameOptions::Protocol::Dnp3) {
            // A master (1024) reads class 0 from three outstations; the third never answers.
            const auto outstation = static_cast<std::uint16_t>(1 + i % 3);
            records.push_back(Record(
                now, 1, Dnp3Frame(0xC4, outstation, 1024, {0xC0, 0xC1, 0x01, 0x3C, 0x01, 0x06})));
            now += 5'000'000;
            if (outstation == 3) {
                now += 100'000'000;
                continue;
            }
            const auto value = static_cast<std::uint8_t>(i);
            auto answer = Dnp3Frame(0x44, 1024, outstation,
                                    {0xC0, 0xC1, 0x81, 0x00, 0x00, 0x1E, 0x02, 0x00, 0x00, 0x02,
                                     0x01, value, 0x12, 0x01, 0x78, 0x56, 0x01, 0xBC, 0x9A});
            if (i % 101 == 0) {
                answer[20] ^= 0x10;
            }
            records.push_back(Record(now, 2, answer));
            now += 20'000'000;
            continue;
        }
        if (protocol == FrameOptions::Protocol::Iec101 ||
            protocol == FrameOptions::Protocol::Iec103) {
            // A master asks three stations for class 1 data; the third never answers, the others
            // answer with a measured value.
            const auto station = static_cast<std::uint8_t>(1 + i % 3);
            records.push_back(Record(now, 1, Ft12Frame(i % 2 == 0 ? 0x7A : 0x5A, station, {})));
            now += 5'000'000;
            if (station == 3) {
                now += 100'000'000;
                continue;
            }
            const auto value = static_cast<std::uint8_t>(i);
            auto answer = Ft12Frame(0x08, station,
                                    {0x09, 0x01, 0x03, station, 0x01, 0x40, value, 0x12, 0x00});
            if (i % 101 == 0) {
                answer[10] ^= 0x10;
            }
            records.push_back(Record(now, 2, answer));
            now += 20'000'000;
            continue;
        }
        if (protocol == FrameOptions::Protocol::Mstp) {
            // Station 1 reads a present value of three stations; the third never answers.
            const auto station = static_cast<std::uint8_t>(2 + i % 3);
            records.push_back(Record(now, 1,
                                     MstpFrame(5, station, 1,
                                               {0x01, 0x04, 0x00, 0x05, 0x01, 0x0C, 0x0C, 0x02,
                                                0x00, 0x00, station, 0x19, 0x55})));
            now += 5'000'000;
            if (station == 4) {
                now += 100'000'000;
                continue;
            }
            const auto value = static_cast<std::uint8_t>(i);
            auto answer = MstpFrame(6, 1, station,
                                    {0x01, 0x00, 0x30, 0x01, 0x0C, 0x0C, 0x02, 0x00, 0x00, station,
                                     0x19, 0x55, 0x3E, 0x44, 0x42, 0x28, value, 0x00, 0x3F});
            if (i % 101 == 0) {
                answer[20] ^= 0x10;
            }
            records.push_back(Record(now, 2, answer));
            now += 20'000'000;
            continue;
        }
        now = bench::AddModbusPoll(i, now, [&](std::unique_ptr<CKovBloc> record) {
            if (protocol == FrameOptions::Protocol::ModbusAscii) {
                const bool damaged = !HasGoodCrc(record->data.get(), record->length);
                auto text = AsAscii(*record);
                if (damaged) {
                    // A digit of the data: the LRC fails as the CRC did.
                    text[7] = text[7] == '0' ? '1' : '0';
                }
                record = Record(record->startTicks, record->port, text);
            }
            records.push_back(std::move(record));
        });
    }
    return records;
}

struct Figures {
    double seconds = 0;
    std::size_t frames = 0;
    std::size_t bad = 0;
    std::size_t bytes = 0;
};

// The Modbus RTU poll cut by a description of Modbus RTU's framing.
constexpr const char* kModbusRtuDescribed = "check CRC-16/MODBUS order=little\nsilence 3.5 chars";

Figures Analyse(FrameOptions::Protocol protocol) {
    const bool custom = protocol == FrameOptions::Protocol::Custom;
    const Records records = Capture(custom ? FrameOptions::Protocol::ModbusRtu : protocol);
    Figures figures;
    for (const auto& record : records) {
        figures.bytes += record->length;
    }
    FrameOptions options;
    options.protocol = protocol;
    std::string problem;
    if (custom && !options.DescribeCustom(kModbusRtuDescribed, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    const std::array<FrameSplitter::Port, 2> ports = {PlannedPort{1, kLine}, PlannedPort{2, kLine}};
    figures.seconds = bench::BestSeconds(3, [&] {
        FrameAnalyzer analyzer(options, ports, kFrequency);
        std::vector<AnalysedFrame> frames;
        figures.frames = 0;
        figures.bad = 0;
        auto count = [&] {
            for (const AnalysedFrame& frame : frames) {
                figures.bad += (frame.status & frameStatus::kCheckBad) != 0 ? 1 : 0;
            }
            figures.frames += frames.size();
            frames.clear();
        };
        std::uint64_t number = 0;
        for (const auto& record : records) {
            analyzer.Add(number++, *record, frames);
            count();
        }
        analyzer.Finish(frames);
        count();
    });
    return figures;
}

}  // namespace
}  // namespace korvane

int main() {
    using namespace korvane;
    std::printf("framers on %zu records each (cut, checked, read and paired), best of 3 runs\n",
                kRecords);
    const Figures rtu = Analyse(FrameOptions::Protocol::ModbusRtu);
    int status = 0;
    for (const auto protocol : {FrameOptions::Protocol::ModbusRtu,
                                FrameOptions::Protocol::ModbusAscii, FrameOptions::Protocol::Dnp3,
                                FrameOptions::Protocol::Iec101, FrameOptions::Protocol::Iec103,
                                FrameOptions::Protocol::Mstp, FrameOptions::Protocol::Custom}) {
        const Figures figures =
            protocol == FrameOptions::Protocol::ModbusRtu ? rtu : Analyse(protocol);
        const double ratio = figures.seconds / rtu.seconds;
        const double megabytes = static_cast<double>(figures.bytes) / 1e6;
        std::printf(
            "  %-13s %6.3f s  %5.1f MB (%4.0f MB/s)  %7zu frames  %4zu bad  %4.2fx Modbus "
            "RTU's (goal <= 1.00x)\n",
            FrameOptions::NameOf(protocol), figures.seconds, megabytes, megabytes / figures.seconds,
            figures.frames, figures.bad, ratio);
        if (figures.frames < kRecords - 1) {
            status = 1;  // frames went missing
        }
    }
    return status;
}
