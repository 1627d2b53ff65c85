#include "RegisterValues.h"

namespace korvane {

namespace {

constexpr std::uint8_t kReadHolding = 3;
constexpr std::uint8_t kReadInput = 4;
constexpr std::uint8_t kWriteSingle = 6;
constexpr std::uint8_t kWriteMultiple = 16;

}  // namespace

RegisterValues::RegisterValues(std::uint8_t unit, RegisterTable table, std::uint16_t address,
                               RegisterFormat format, WordOrder order)
    : unit_(unit), table_(table), address_(address), format_(format), order_(order) {}

std::optional<RegisterValues::Asked> RegisterValues::Concerning(const AnalysedFrame& row) const {
    const ModbusMessage& message = *row.modbus;
    const bool read =
        message.function == (table_ == RegisterTable::Holding ? kReadHolding : kReadInput);
    const bool write = table_ == RegisterTable::Holding &&
                       (message.function == kWriteSingle || message.function == kWriteMultiple);
    if (message.unit != unit_ || message.exception || !message.address || (!read && !write)) {
        return std::nullopt;
    }
    Asked asked;
    asked.function = message.function;
    asked.address = *message.address;
    asked.quantity = message.function == kWriteSingle ? 1 : message.quantity.value_or(0);
    // Every register of the value within the ones asked for (in 32 bits: no wrap past 65535).
    const std::uint32_t first = address_;
    const std::uint32_t end = first + RegisterCount(format_);
    if (first < asked.address || end > std::uint32_t{asked.address} + asked.quantity) {
        return std::nullopt;
    }
    if (write) {
        const std::size_t at = first - asked.address;
        if (message.values.size() < at + RegisterCount(format_)) {
            return std::nullopt;  // a request cut short of its values
        }
        for (std::size_t i = 0; i < RegisterCount(format_); ++i) {
            asked.words[i] = message.values[at + i];
        }
        asked.ticks = row.frame.firstTicks;
        asked.record = row.frame.firstRecord;
    }
    return asked;
}

void RegisterValues::Add(const AnalysedFrame& row) {
    if (!row.modbus || (row.status & (frameStatus::kIncomplete | frameStatus::kCheckBad)) != 0) {
        return;
    }
    const ModbusMessage& message = *row.modbus;
    if (message.role == FrameRole::Request) {
        // Every request ends the wait of the one before, as the pairing has it.
        asked_ = Concerning(row);
        return;
    }
    if (message.role != FrameRole::Response || !row.responseTicks || !asked_ ||
        message.unit != unit_ || message.function != asked_->function) {
        return;
    }
    const Asked asked = *asked_;
    asked_.reset();
    if (message.exception) {
        return;
    }
    if (asked.function == kWriteSingle || asked.function == kWriteMultiple) {
        readings_.push_back(
            {asked.ticks, asked.record, RegisterValue(asked.words, format_, order_)});
        return;
    }
    const std::size_t at = address_ - asked.address;
    if (message.values.size() < at + RegisterCount(format_)) {
        return;  // a response with fewer registers than asked for
    }
    const std::span<const std::uint16_t> words(message.values.data() + at, RegisterCount(format_));
    readings_.push_back(
        {row.frame.firstTicks, row.frame.firstRecord, RegisterValue(words, format_, order_)});
}

}  // namespace korvane
