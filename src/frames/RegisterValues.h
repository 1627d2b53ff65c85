#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "AnalysedFrame.h"
#include "RegisterFormat.h"

namespace korvane {

// Which of a Modbus unit's two tables of registers: the holding registers (read with function 3,
// written with 6 and 16) or the input registers (read with 4), each numbered from 0.
enum class RegisterTable { Holding, Input };

// One value of a register: when the frame that carries it began, its first record (where its
// row is) and the value.
struct RegisterReading {
    std::int64_t ticks = 0;
    std::uint64_t record = 0;
    double value = 0;
};

// The values of one register of one unit over a capture (or of two that follow each other, for
// a 32-bit format), as the frames tell them: a read's response paired with its request (which
// says where the values begin), and a write, once its response confirms it. Frames come in the
// order of their first bytes, paired (ModbusTransactions): a response with a response time
// answers the last request. A reading is the time and row of the frame that carries the values:
// a read's response, a write's request. A message must hold every register of the value: a
// single write of one register of a 32-bit value tells no value. Frames whose check does not
// hold, exceptions and requests nobody answered tell nothing.
class RegisterValues {
  public:
    RegisterValues(std::uint8_t unit, RegisterTable table, std::uint16_t address,
                   RegisterFormat format, WordOrder order);

    void Add(const AnalysedFrame& row);

    [[nodiscard]] const std::vector<RegisterReading>& Readings() const { return readings_; }
    [[nodiscard]] RegisterFormat Format() const { return format_; }

  private:
    // The last request of the unit that concerns the register, waiting for its response.
    struct Asked {
        std::uint8_t function = 0;
        std::uint16_t address = 0;
        std::uint16_t quantity = 0;
        // A write's: where it began, and the words of the value.
        std::int64_t ticks = 0;
        std::uint64_t record = 0;
        std::array<std::uint16_t, 2> words{};
    };
    // The request, if it concerns the register.
    [[nodiscard]] std::optional<Asked> Concerning(const AnalysedFrame& row) const;

    std::uint8_t unit_;
    RegisterTable table_;
    std::uint16_t address_;
    RegisterFormat format_;
    WordOrder order_;
    std::optional<Asked> asked_;
    std::vector<RegisterReading> readings_;
};

}  // namespace korvane
