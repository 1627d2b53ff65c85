#pragma once

#include <QString>

namespace korvane {

// The questions and messages the commands put to the user. The window shows message boxes; tests
// answer them; without a window, questions are not asked.
class UserPrompts {
  public:
    enum class Icon { Question, Exclamation, Stop, Information };
    virtual ~UserPrompts() = default;
    // True for Yes.
    [[nodiscard]] virtual bool AskYesNo(const QString& text, Icon icon) = 0;
    virtual void Inform(const QString& text, Icon icon) = 0;
};

}  // namespace korvane
