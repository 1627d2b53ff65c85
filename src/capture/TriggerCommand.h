#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// A program a trigger runs, with what happened in its environment: started straight from its
// words (never through a shell, so that nothing in a word is expanded or run), in a process group
// of its own (an interrupt of the capture does not reach it), its input from /dev/null. The
// capture never waits for it: ended runs are reaped as the capture goes on, and at most
// kMostRunning run at once.
class TriggerCommand {
  public:
    static constexpr std::size_t kMostRunning = 8;
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Splits a command line into words as a shell splits them, without doing anything else a
    // shell does: blanks separate words, '...' keeps everything, "..." keeps everything but \"
    // and \\, and a backslash outside quotes keeps the next character. nullopt (and `error` says
    // why) for an unended quote or no word.
    [[nodiscard]] static std::optional<std::vector<std::string>> Split(std::string_view text,
                                                                       std::string& error);

    // `outputToError`: the program's standard output goes to standard error (this program's
    // standard output carries a capture).
    explicit TriggerCommand(std::vector<std::string> words, bool outputToError = false);
    // Reaps the runs that ended; those still running go on by themselves.
    ~TriggerCommand();
    TriggerCommand(const TriggerCommand&) = delete;
    TriggerCommand& operator=(const TriggerCommand&) = delete;

    // Starts a run with `environment` added to this program's. Why not, when it cannot start.
    [[nodiscard]] std::optional<std::string> Run(const Environment& environment);
    // Reaps the runs that ended.
    void Reap();
    [[nodiscard]] std::size_t Running() const { return running_.size(); }
    [[nodiscard]] const std::vector<std::string>& Words() const { return words_; }

  private:
    std::vector<std::string> words_;
    bool outputToError_;
    std::vector<pid_t> running_;
};

}  // namespace korvane
