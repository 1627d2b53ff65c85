#pragma once

#include <string>

#include "FrameOptions.h"

namespace korvane {

// What Wireshark needs to read an export of frames read with `options` (each one packet on link
// type 250, RTAC serial): the decoder to give the packets' data to, in Wireshark's Decode As and in
// tshark's words; BACnet MS/TP frames, on a link type of their own, need none. A file cannot choose
// a decoder for Wireshark; the export carries this as its section's comment and the window shows
// it.
[[nodiscard]] std::string WiresharkRecipe(const FrameOptions& options);

}  // namespace korvane
