// Writes the bundled sample capture: a terminal on COM1 querying an instrument on COM2 over a
// link at 19200 bits per second, 7 bits, even parity, heard by a monitor that started at 14400
// 8-N-0 and found the link's settings by protocol detection. Everything is deterministic, so the
// file is the same on every build.
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CommBits.h"
#include "StoredLineSettings.h"

namespace {

using namespace korvane;

constexpr std::int64_t kOrigin = 7'200'000'000'000;  // two hours after the machine started
constexpr std::int64_t kMillisecond = 1'000'000;

class SampleBuilder {
  public:
    explicit SampleBuilder(CKorvaneDoc& doc) : doc_(doc) {}

    void LineError(int port, double atMs, std::uint32_t errors, const std::string& warning) {
        auto record = Make(port, atMs, event::kErr);
        record->errorMask = errors;
        record->warning = warning;
        doc_.AddCapturedRecord(std::move(record));
    }

    void Data(int port, double atMs, const std::string& bytes) {
        auto record = Make(port, atMs, event::kRxChar);
        record->inQueue = static_cast<std::uint32_t>(bytes.size());
        record->SetData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        static_cast<std::uint32_t>(bytes.size()));
        doc_.AddCapturedRecord(std::move(record));
    }

    void ModemChange(int port, double atMs, std::uint32_t events, std::uint32_t lines) {
        auto record = Make(port, atMs, events);
        record->modemStatus = lines;
        doc_.AddCapturedRecord(std::move(record));
    }

  private:
    std::unique_ptr<CKovBloc> Make(int port, double atMs, std::uint32_t events) {
        auto record =
            std::make_unique<CKovBloc>(kOrigin + static_cast<std::int64_t>(atMs * kMillisecond));
        record->port = port;
        record->eventMask = events;
        return record;
    }

    CKorvaneDoc& doc_;
};

void Build(SampleBuilder& capture) {
    // The monitor listens at 14400 8-N-0; the link runs at 19200 7-E-1. Every line error makes a
    // detection step, and both channels step together.
    capture.LineError(1, 0.0, lineError::kFrame, "19200 6-O-0");
    capture.LineError(2, 12.5, lineError::kFrame, "19200 7-O-0");
    capture.LineError(1, 30.1, lineError::kRxParity, "19200 8-O-0");
    capture.LineError(2, 41.7, lineError::kOverrun, "Unknown Error19200 6-E-0");
    capture.LineError(1, 60.3, lineError::kRxParity, "19200 7-E-0");

    const char* readings[] = {"+1.23456E+00", "+1.23461E+00", "+1.23449E+00", "-0.00012E+00"};
    double t = 500.0;
    capture.Data(1, t, "*IDN?\r\n");
    capture.Data(2, t + 9.4, "KORV,DMM-7,0");
    capture.Data(2, t + 11.2, ",1.02\r\n");
    capture.ModemChange(2, t + 120.0, event::kDsr, modemLine::kDsrOn | modemLine::kCtsOn);
    for (const char* reading : readings) {
        t += 500.0;
        capture.Data(1, t, "MEAS:VOLT?\r\n");
        capture.Data(2, t + 7.8, std::string(reading).substr(0, 6));
        capture.Data(2, t + 9.1, std::string(reading).substr(6) + "\r\n");
    }
    capture.ModemChange(1, t + 200.0, event::kCts, modemLine::kCtsOn);
    capture.Data(1, t + 260.0, "SYST:ERR?\r\n");
    capture.Data(2, t + 268.3, "0,\"No error\"\r\n");
}

constexpr const char* kUsage =
    "Usage: kov-sample [--] OUT.kov\n"
    "Writes the bundled sample capture to OUT.kov.\n";

}  // namespace

int main(int argc, char** argv) {
    // Options are options: the output is the one argument that is none ("--" ends the options,
    // for a name that begins with '-').
    std::optional<std::string> output;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::cout << kUsage;
            return 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::cerr << "kov-sample: unknown option '" << arg << "'\n" << kUsage;
            return 2;
        } else if (output) {
            std::cerr << "kov-sample: one output only\n" << kUsage;
            return 2;
        } else {
            output = arg;
        }
    }
    if (!output) {
        std::cerr << kUsage;
        return 2;
    }
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.counterFrequency = 1'000'000'000;
    SampleBuilder builder(doc);
    Build(builder);
    StoredLineSettings lines;
    const LineSettings link{19200, 7, 2, 0};
    lines.SetLineSettings(0, link);
    lines.SetLineSettings(1, link);
    try {
        CaptureFile::Save(*output, doc, lines);
    } catch (const CaptureFileError& error) {
        std::cerr << "kov-sample: " << *output << ": " << error.Describe() << "\n";
        return 1;
    }
    return 0;
}
