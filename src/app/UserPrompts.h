#pragma once

#include <QString>

namespace korvane {

// The questions and messages the commands put to the user. The window shows message boxes; tests
// answer them; without a window, questions are not asked.
class UserPrompts {
  public:
    enum class Icon { Question, Exclamation, Stop, Information };
    enum class Answer { Yes, No, Cancel };
    virtual ~UserPrompts() = default;
    // True for Yes.
    [[nodiscard]] virtual bool AskYesNo(const QString& text, Icon icon) = 0;
    // Yes, No or Cancel (also for a box closed without an answer).
    [[nodiscard]] virtual Answer AskYesNoCancel(const QString& text, Icon icon) = 0;
    // A capture left by a run that did not end cleanly: true for Recover, false for Discard.
    [[nodiscard]] virtual bool AskRecover(const QString& text) = 0;
    virtual void Inform(const QString& text, Icon icon) = 0;
};

}  // namespace korvane
