#include "AttachedRecording.h"

#include "CKorvaneDoc.h"

namespace korvane {

AttachedRecording::AttachedRecording(CKorvaneDoc& doc, std::unique_ptr<CaptureRecorder> recorder,
                                     std::uint64_t from)
    : doc_(doc), recorder_(std::move(recorder)) {
    (void)doc_.AttachJournal(recorder_.get(), from);
}

AttachedRecording::~AttachedRecording() {
    Detach();
    // Runs after an earlier Finish, Discard or Leave too, on a recorder already ended.
    recorder_->Leave();
}

void AttachedRecording::Detach() {
    (void)doc_.DetachJournal(recorder_.get());
}

bool AttachedRecording::Finish(std::string& error) {
    Detach();
    return recorder_->Finish(error);
}

void AttachedRecording::Discard() {
    Detach();
    recorder_->Discard();
}

void AttachedRecording::Leave() {
    Detach();
    recorder_->Leave();
}

}  // namespace korvane
