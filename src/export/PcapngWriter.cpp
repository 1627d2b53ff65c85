/*
 * Builds each pcapng block in memory and hands it to the sink in one piece, so the sink never has
 * to seek back to fill in a length. Begin starts the block, the number and option helpers append
 * to block_, and End completes the lengths and writes it. That buffer is shared, so blocks can't
 * be nested. The constructor writes the section header, after which an interface has to be added
 * before packets name it.
 */
#include "PcapngWriter.h"

#include "ByteSink.h"

namespace korvane {

namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kComment = 1;
constexpr std::uint16_t kShbUserApplication = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfDescription = 3;
constexpr std::uint16_t kIfTimestampResolution = 9;
constexpr std::uint16_t kEpbFlags = 2;
constexpr std::uint8_t kNanoseconds = 9;
constexpr std::uint32_t kSnapLength = 0;  // no limit

}  // namespace

PcapngWriter::PcapngWriter(ByteSink& sink, const std::string& application,
                           const std::string& comment)
    : sink_(sink) {
    Begin(kSectionHeader);
    // Stored as 4D 3C 2B 1A, this tells a reader that the section's numbers have their lowest byte
    // first.
    U32(kByteOrderMagic);
    U16(1);           // major version
    U16(0);           // minor version
    U32(0xFFFFFFFF);  // section length unknown: written as a stream
    U32(0xFFFFFFFF);
    if (!comment.empty()) {
        OptionText(kComment, comment);
    }
    if (!application.empty()) {
        OptionText(kShbUserApplication, application);
    }
    End();
}

std::uint32_t PcapngWriter::AddInterface(std::uint16_t linkType, const std::string& name,
                                         const std::string& description) {
    Begin(kInterfaceDescription);
    U16(linkType);
    U16(0);
    U32(kSnapLength);
    if (!name.empty()) {
        OptionText(kIfName, name);
    }
    if (!description.empty()) {
        OptionText(kIfDescription, description);
    }
    // The value is a power of ten, 10^-9 seconds; without this option readers would take the times
    // as microseconds.
    const std::uint8_t resolution = kNanoseconds;
    Option(kIfTimestampResolution, {&resolution, 1});
    End();
    return interfaces_++;
}

void PcapngWriter::WritePacket(std::uint32_t interface, std::uint64_t nanoseconds,
                               Direction direction, std::span<const std::uint8_t> bytes) {
    Begin(kEnhancedPacket);
    U32(interface);
    // The high half goes first, although each half is stored lowest byte first: 0x100000002
    // becomes 1, then 2.
    U32(static_cast<std::uint32_t>(nanoseconds >> 32));
    U32(static_cast<std::uint32_t>(nanoseconds));
    // Captured and original length are equal because packets are never cut; both leave out the
    // padding.
    U32(static_cast<std::uint32_t>(bytes.size()));
    U32(static_cast<std::uint32_t>(bytes.size()));
    block_.insert(block_.end(), bytes.begin(), bytes.end());
    Pad();
    if (direction != Direction::Unknown) {
        const auto flags = static_cast<std::uint32_t>(direction);
        const std::uint8_t value[4] = {static_cast<std::uint8_t>(flags), 0, 0, 0};
        Option(kEpbFlags, value);
    }
    End();
}

void PcapngWriter::Begin(std::uint32_t type) {
    block_.clear();
    options_ = false;
    U32(type);
    U32(0);  // total length, filled in by End
}

void PcapngWriter::Option(std::uint16_t code, std::span<const std::uint8_t> value) {
    options_ = true;
    U16(code);
    // The length is that of the value alone: a 5-byte text says 5 and is followed by 3 zero bytes.
    U16(static_cast<std::uint16_t>(value.size()));
    block_.insert(block_.end(), value.begin(), value.end());
    Pad();
}

void PcapngWriter::OptionText(std::uint16_t code, const std::string& text) {
    // An option holds at most 65535 bytes; a longer text is cut.
    const std::size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    Option(code, {reinterpret_cast<const std::uint8_t*>(text.data()), length});
}

void PcapngWriter::End() {
    if (options_) {  // a list of options ends with opt_endofopt
        U16(kEndOfOptions);
        U16(0);
    }
    // The extra 4 count the trailing length itself. A 5-byte packet without options has 8 + 20 + 5
    // + 3 = 36 bytes here, so 40 is written at the end and over the placeholder at offset 4.
    const auto total = static_cast<std::uint32_t>(block_.size() + 4);
    U32(total);
    for (int i = 0; i < 4; ++i) {
        block_[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    sink_.Write(block_.data(), block_.size());
}

void PcapngWriter::U16(std::uint16_t value) {
    block_.push_back(static_cast<std::uint8_t>(value));
    block_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PcapngWriter::U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        block_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PcapngWriter::Pad() {
    while (block_.size() % 4 != 0) {
        block_.push_back(0);
    }
}

}  // namespace korvane
