/*
 * Lets tests drive code that asks the user questions, without a window. A test queues replies in
 * answers and choices before the code runs; each question takes one from the front, and its text
 * goes to asked. Afterwards the test reads asked and told.
 */
#pragma once

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "MemoryProfile.h"
#include "UserPrompts.h"

namespace korvane::test {

// Answers the questions from a script and remembers what was asked and said.
class ScriptedPrompts final : public UserPrompts {
  public:
    [[nodiscard]] bool AskYesNo(const QString& text, Icon) override {
        asked.push_back(text);
        // A question beyond the script gets the declining reply, false here and Cancel below, and
        // is still recorded in asked.
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    [[nodiscard]] Answer AskYesNoCancel(const QString& text, Icon) override {
        asked.push_back(text);
        if (choices.empty()) {
            return Answer::Cancel;
        }
        const Answer answer = choices.front();
        choices.pop_front();
        return answer;
    }
    // Answered from `answers`: true for Recover.
    [[nodiscard]] bool AskRecover(const QString& text) override { return AskYesNo(text, {}); }
    void Inform(const QString& text, Icon) override { told.push_back(text); }
    std::deque<bool> answers;
    std::deque<Answer> choices;
    std::vector<QString> asked;
    std::vector<QString> told;
};

}  // namespace korvane::test
