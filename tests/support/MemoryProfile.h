/*
 * Keeps settings in a map so that tests need no settings file. Section and entry are joined as
 * "section/entry", and that key serves both entries and written. Tests can fill entries beforehand
 * and look at written afterwards for the changes in order.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Profile.h"

namespace korvane::test {

// A profile in memory that counts its writes.
class MemoryProfile final : public Profile {
  public:
    [[nodiscard]] int ReadInt(const std::string& section, const std::string& entry,
                              int fallback) const override {
        const auto found = entries.find(section + "/" + entry);
        // Numbers are kept as decimal text, so ReadString can read them as well. Text that does
        // not start with a number makes std::stoi throw instead of giving the fallback.
        return found == entries.end() ? fallback : std::stoi(found->second);
    }
    void WriteInt(const std::string& section, const std::string& entry, int value) override {
        entries[section + "/" + entry] = std::to_string(value);
        written.push_back(section + "/" + entry);
    }
    [[nodiscard]] std::string ReadString(const std::string& section, const std::string& entry,
                                         const std::string& fallback) const override {
        const auto found = entries.find(section + "/" + entry);
        return found == entries.end() ? fallback : found->second;
    }
    void WriteString(const std::string& section, const std::string& entry,
                     const std::string& value) override {
        entries[section + "/" + entry] = value;
        written.push_back(section + "/" + entry);
    }
    void RemoveEntry(const std::string& section, const std::string& entry) override {
        entries.erase(section + "/" + entry);
        // A removal counts as a write, even when there was no such entry.
        written.push_back(section + "/" + entry);
    }
    std::map<std::string, std::string> entries;
    std::vector<std::string> written;
};

}  // namespace korvane::test
