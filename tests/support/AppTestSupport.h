#pragma once

#include <QString>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Profile.h"
#include "UserPrompts.h"

namespace korvane::test {

// A profile in memory.
class MemoryProfile final : public Profile {
  public:
    [[nodiscard]] int ReadInt(const std::string& section, const std::string& entry,
                              int fallback) const override {
        const auto found = entries.find(section + "/" + entry);
        return found == entries.end() ? fallback : std::stoi(found->second);
    }
    void WriteInt(const std::string& section, const std::string& entry, int value) override {
        entries[section + "/" + entry] = std::to_string(value);
        ++writes;
    }
    [[nodiscard]] std::string ReadString(const std::string& section, const std::string& entry,
                                         const std::string& fallback) const override {
        const auto found = entries.find(section + "/" + entry);
        return found == entries.end() ? fallback : found->second;
    }
    void WriteString(const std::string& section, const std::string& entry,
                     const std::string& value) override {
        entries[section + "/" + entry] = value;
        ++writes;
    }
    std::map<std::string, std::string> entries;
    int writes = 0;
};

// Answers the questions from a script and remembers what was asked and said.
class ScriptedPrompts final : public UserPrompts {
  public:
    [[nodiscard]] bool AskYesNo(const QString& text, Icon) override {
        asked.push_back(text);
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Inform(const QString& text, Icon) override { told.push_back(text); }
    std::deque<bool> answers;
    std::vector<QString> asked;
    std::vector<QString> told;
};

}  // namespace korvane::test
