#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

class ByteSink;

// Writes a pcapng stream block by block, as a streaming caller needs it: the section header
// first, then interfaces and packets in any order (an interface before its first packet). Every
// block goes to the sink whole as soon as it is made; nothing is kept. Fields are little-endian.
// Throws what the sink throws.
class PcapngWriter {
  public:
    // The direction flag of a packet (epb_flags bits 0-1).
    enum class Direction : std::uint32_t { Unknown = 0, Inbound = 1, Outbound = 2 };

    // Writes the Section Header Block (version 1.0, section length unknown) with `application`
    // as shb_userappl and `comment` as opt_comment, each when it is not empty.
    PcapngWriter(ByteSink& sink, const std::string& application, const std::string& comment = {});

    // Writes an Interface Description Block of link type `linkType` with nanosecond timestamps;
    // returns the interface's number, counted from 0.
    std::uint32_t AddInterface(std::uint16_t linkType, const std::string& name,
                               const std::string& description);
    // Writes an Enhanced Packet Block: `nanoseconds` since 1970 (or since the capture's start),
    // the bytes, and the direction flag when it is known.
    void WritePacket(std::uint32_t interface, std::uint64_t nanoseconds, Direction direction,
                     std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::uint32_t InterfaceCount() const { return interfaces_; }

  private:
    void Begin(std::uint32_t type);
    void Option(std::uint16_t code, std::span<const std::uint8_t> value);
    void OptionText(std::uint16_t code, const std::string& text);
    void End();
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Pad();

    ByteSink& sink_;
    std::vector<std::uint8_t> block_;  // the block being made, reused
    bool options_ = false;             // the block being made has options
    std::uint32_t interfaces_ = 0;
};

}  // namespace korvane
