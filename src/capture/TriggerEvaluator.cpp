/*
 * Checks records, frames and elapsed time against the list of conditions and appends a firing,
 * with a short description, for those that hold. Add judges patterns, line errors and lost ports
 * at once, but for a silence it just notes when the line was last active. Pass later compares that
 * note with the clock, so records must be added before the time that covers them is passed.
 * AddFrame handles the conditions on frames. The per-condition state sits in vectors parallel to
 * the conditions, so one index serves them all.
 */
#include "TriggerEvaluator.h"

#include <algorithm>

#include "CommBits.h"

namespace korvane {

namespace {

// Port 0 stands for a condition without a port. The leading space lets callers append the result
// directly.
std::string OnPort(std::int32_t port) {
    return port != 0 ? " on COM" + std::to_string(port) : std::string(" on every port");
}

// "5 s", "1500 ms".
std::string LengthText(std::int64_t microseconds) {
    // 5'000'000 leaves no remainder and reads "5 s"; 1'500'000 leaves 500'000 and reads "1500 ms".
    return microseconds % 1'000'000 == 0 ? std::to_string(microseconds / 1'000'000) + " s"
                                         : std::to_string(microseconds / 1000) + " ms";
}

// "parity error", "framing error and break": the kinds of line error among `bits`.
std::string ErrorKinds(std::uint32_t bits) {
    struct Kind {
        std::uint32_t bits;
        const char* name;
    };
    // Two bits share the overrun entry, so a record with both set says "overrun" once.
    static constexpr Kind kKinds[] = {
        {lineError::kRxParity, "parity error"},
        {lineError::kFrame, "framing error"},
        {lineError::kOverrun | lineError::kRxOver, "overrun"},
        {lineError::kBreak, "break"},
    };
    std::string text;
    for (const Kind& kind : kKinds) {
        if ((bits & kind.bits) != 0) {
            text += (text.empty() ? "" : " and ") + std::string(kind.name);
        }
    }
    return text;
}

// The first of a frame's faults among `bits`, as a user says it.
std::string StatusName(std::uint32_t bits) {
    struct Status {
        std::uint32_t bit;
        const char* name;
    };
    // The order decides which fault is named: a frame with both a bad check and a line error is
    // reported as "CRC bad".
    static constexpr Status kStatuses[] = {
        {frameStatus::kCheckBad, "CRC bad"},
        {frameStatus::kException, "exception"},
        {frameStatus::kNoResponse, "no response"},
        {frameStatus::kUnexpected, "unexpected response"},
        {frameStatus::kIncomplete, "incomplete frame"},
        {frameStatus::kLineError, "line error in a frame"},
        {frameStatus::kPauseInside, "pause inside a frame"},
    };
    for (const Status& status : kStatuses) {
        if ((bits & status.bit) != 0) {
            return status.name;
        }
    }
    return "frame status";
}

std::string UnitAndFunction(const AnalysedFrame& frame) {
    if (!frame.modbus) {
        return {};
    }
    return " from unit " + std::to_string(frame.modbus->unit) + " function " +
           std::to_string(frame.modbus->function);
}

}  // namespace

// The sizes come from the member, because the parameter has been moved from by then. This relies
// on conditions_ being declared before the two vectors, since members are initialised in
// declaration order.
TriggerEvaluator::TriggerEvaluator(std::vector<TriggerCondition> conditions, std::int64_t frequency)
    : conditions_(std::move(conditions)),
      frequency_(frequency),
      silences_(conditions_.size()),
      tails_(conditions_.size()) {}

bool TriggerEvaluator::NeedsFrames() const {
    return std::any_of(conditions_.begin(), conditions_.end(),
                       [](const TriggerCondition& condition) { return condition.NeedsFrames(); });
}

// Multiplies as doubles, so the product cannot overflow 64 bits, then drops the fraction. At
// 10'000'000 ticks a second, 200'000 microseconds become 2'000'000 ticks.
std::int64_t TriggerEvaluator::Ticks(std::int64_t microseconds) const {
    return static_cast<std::int64_t>(static_cast<double>(microseconds) *
                                     static_cast<double>(frequency_) / 1e6);
}

void TriggerEvaluator::Add(std::uint64_t number, const CKovBloc& record,
                           std::vector<TriggerFiring>& out) {
    for (std::size_t index = 0; index < conditions_.size(); ++index) {
        Match(index, number, record, out);
    }
}

void TriggerEvaluator::Match(std::size_t index, std::uint64_t number, const CKovBloc& record,
                             std::vector<TriggerFiring>& out) {
    const TriggerCondition& condition = conditions_[index];
    if (condition.port && *condition.port != record.port) {
        return;
    }
    // For a pattern split over two records, the firing carries the number and time of the record
    // that completes it.
    const auto fire = [&](std::string description) {
        out.push_back({index, number, record.startTicks, record.port, std::move(description)});
    };
    switch (condition.kind) {
        case TriggerCondition::Kind::Pattern: {
            if (!record.HasBytes()) {
                return;
            }
            const BytePattern& pattern = *condition.pattern;
            // Tails are kept per port, so bytes of different ports are never joined into a false
            // match. The first record of a port starts with an empty tail.
            std::vector<std::uint8_t>& tail = tails_[index][record.port];
            joined_.assign(tail.begin(), tail.end());
            joined_.insert(joined_.end(), record.data.get(), record.data.get() + record.length);
            if (pattern.FindIn(joined_.data(), joined_.size()) != std::string::npos) {
                fire((condition.hexPattern ? "bytes " : "text \"") + condition.patternText +
                     (condition.hexPattern ? "" : "\"") + OnPort(record.port));
                tail.clear();  // a match is found once
                return;
            }
            // For a pattern of 3 bytes the last 2 are kept: enough to begin a match that the next
            // record completes, too few to hold a whole one.
            const std::size_t keep = std::min(joined_.size(), pattern.size() - 1);
            tail.assign(joined_.end() - static_cast<std::ptrdiff_t>(keep), joined_.end());
            return;
        }
        case TriggerCondition::Kind::LineError:
            if (const std::uint32_t bits = record.errorMask & condition.errorMask; bits != 0) {
                fire(ErrorKinds(bits) + OnPort(record.port));
            }
            return;
        case TriggerCondition::Kind::PortLost:
            if (record.TellsPortLost()) {
                fire("port lost" + OnPort(record.port));
            }
            return;
        case TriggerCondition::Kind::Silence:
            // A line error ends a silence just as bytes do; records with neither leave it running.
            // Clearing the fired flag lets the next silence fire.
            if (record.HasBytes() || record.errorMask != 0) {
                Silence& silence = silences_[index];
                silence.since = record.startTicks;
                silence.lastRecord = number;
                silence.fired = false;
            }
            return;
        case TriggerCondition::Kind::FrameStatus:
        case TriggerCondition::Kind::ResponseTime:
            return;
    }
}

void TriggerEvaluator::AddFrame(const AnalysedFrame& frame, std::vector<TriggerFiring>& out) {
    for (std::size_t index = 0; index < conditions_.size(); ++index) {
        const TriggerCondition& condition = conditions_[index];
        if (!condition.NeedsFrames() || (condition.port && *condition.port != frame.frame.port)) {
            continue;
        }
        // A frame without Modbus data cannot meet a unit or function limit, so it is passed over.
        if ((condition.unit || condition.function) &&
            (!frame.modbus || (condition.unit && *condition.unit != frame.modbus->unit) ||
             (condition.function && *condition.function != frame.modbus->function))) {
            continue;
        }
        std::string description;
        if (condition.kind == TriggerCondition::Kind::FrameStatus) {
            const std::uint32_t bits = frame.status & condition.statusMask;
            if (bits == 0) {
                continue;
            }
            description = StatusName(bits);
        } else {
            // The limit itself does not count: with 200 ms, a response after exactly 200 ms does
            // not fire.
            if (frame.frame.role != FrameRole::Response || !frame.responseTicks ||
                *frame.responseTicks <= Ticks(condition.microseconds)) {
                continue;
            }
            description = "response after " +
                          std::to_string(*frame.responseTicks * 1000 / frequency_) + " ms";
        }
        // The firing is stamped with the frame's start, so it can be earlier than firings already
        // handed out.
        out.push_back({index, frame.frame.firstRecord, frame.frame.firstTicks, frame.frame.port,
                       description + UnitAndFunction(frame) + OnPort(frame.frame.port)});
    }
}

void TriggerEvaluator::Pass(std::int64_t now, std::vector<TriggerFiring>& out) {
    for (std::size_t index = 0; index < conditions_.size(); ++index) {
        const TriggerCondition& condition = conditions_[index];
        if (condition.kind != TriggerCondition::Kind::Silence) {
            continue;
        }
        Silence& silence = silences_[index];
        if (!silence.since) {
            silence.since = now;  // watching begins: a line quiet from the start counts too
        }
        const std::int64_t length = Ticks(condition.microseconds);
        // The difference is negative when the last activity is stamped later than the time passed,
        // and nothing fires.
        if (!silence.fired && now - *silence.since >= length) {
            silence.fired = true;
            const std::int32_t port = condition.port.value_or(0);
            // The time given is when the silence reached its length, not when it was noticed:
            // quiet since tick 1000 with a length of 500, seen at 1730, is stamped 1500.
            out.push_back({index, silence.lastRecord, *silence.since + length, port,
                           "silence of " + LengthText(condition.microseconds) + OnPort(port)});
        }
    }
}

}  // namespace korvane
