#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "AnalysedFrame.h"
#include "CKovBloc.h"
#include "TriggerCondition.h"
#include "TriggerFiring.h"

namespace korvane {

// Tells when the conditions of triggers hold. Fed the capture's records in order (and, for the
// frame conditions, the frames cut from them) and the passing of time; knows nothing of threads,
// files or what a firing does. A pattern is found also where a port's bytes came in two records.
class TriggerEvaluator {
  public:
    TriggerEvaluator(std::vector<TriggerCondition> conditions, std::int64_t frequency);

    [[nodiscard]] const std::vector<TriggerCondition>& Conditions() const { return conditions_; }
    [[nodiscard]] bool NeedsFrames() const;

    // The next record, numbered `number`; each condition fires at most once for it.
    void Add(std::uint64_t number, const CKovBloc& record, std::vector<TriggerFiring>& out);
    // The next analysed frame.
    void AddFrame(const AnalysedFrame& frame, std::vector<TriggerFiring>& out);
    // Every record stamped until `now` has been added: a silence that has lasted its length by
    // then fires (once, until a record ends it).
    void Pass(std::int64_t now, std::vector<TriggerFiring>& out);

  private:
    struct Silence {
        std::optional<std::int64_t> since;  // the last byte or error, or when watching began
        std::optional<std::uint64_t> lastRecord;
        bool fired = false;
    };
    // The last bytes of a port, fewer than a pattern's length, that a pattern may begin in.
    using Tails = std::map<std::int32_t, std::vector<std::uint8_t>>;

    void Match(std::size_t index, std::uint64_t number, const CKovBloc& record,
               std::vector<TriggerFiring>& out);
    [[nodiscard]] std::int64_t Ticks(std::int64_t microseconds) const;

    std::vector<TriggerCondition> conditions_;
    std::int64_t frequency_;
    std::vector<Silence> silences_;  // one for each condition (used by the silence ones)
    std::vector<Tails> tails_;       // one for each condition (used by the pattern ones)
    std::vector<std::uint8_t> joined_;
};

}  // namespace korvane
