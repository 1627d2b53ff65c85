#pragma once

namespace korvane {

class CKorvaneDevice;

// The body of a channel's capture thread: waits for the events of the device's open port and
// turns each into one capture record for the document, until the device's stopRequested is set
// or the port is gone.
void CaptureThreadProc(CKorvaneDevice& device);

}  // namespace korvane
