#pragma once

#include <cstdint>
#include <memory>

#include "CaptureRecorder.h"

namespace korvane {

class CKorvaneDoc;

// A recorder attached to a document as its journal, for as long as this object lives: the
// document is detached from the recorder before the recorder goes, whatever way it goes, so that
// no record is ever handed to a recorder that is gone. Another recording attached meanwhile stays
// attached.
class AttachedRecording {
  public:
    // Attaches `recorder` (which the recording owns from now on) to `doc`; its first records are
    // those the document holds from the record numbered `from` on (see AttachJournal).
    AttachedRecording(CKorvaneDoc& doc, std::unique_ptr<CaptureRecorder> recorder,
                      std::uint64_t from = 0);
    ~AttachedRecording();  // detaches, then leaves the file as an interrupted capture
    AttachedRecording(const AttachedRecording&) = delete;
    AttachedRecording& operator=(const AttachedRecording&) = delete;

    [[nodiscard]] CaptureRecorder& Recorder() { return *recorder_; }
    [[nodiscard]] const CaptureRecorder& Recorder() const { return *recorder_; }

    // Each detaches first, then ends the recorder as CaptureRecorder's call of the same name.
    bool Finish(std::string& error);
    void Discard();
    void Leave();
    // Detaches without ending the recorder: it keeps what it has, gets nothing more.
    void Detach();

  private:
    CKorvaneDoc& doc_;
    std::unique_ptr<CaptureRecorder> recorder_;
};

}  // namespace korvane
