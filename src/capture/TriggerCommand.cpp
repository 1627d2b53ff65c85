/*
 * Turns a command line into words and starts them as a child process without a shell. Split makes
 * the words once; each Run then builds a fresh environment and argument array, spawns the child
 * and remembers its process id. Reap removes the ids of ended children, and since Run calls it
 * before counting, the limit applies to children that are still alive.
 */
#include "TriggerCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace korvane {

std::optional<std::vector<std::string>> TriggerCommand::Split(std::string_view text,
                                                              std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is gathered.
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        // Set before the quotes are looked at, so that an empty pair of quotes still yields a
        // word, an empty one. Quoted and bare pieces that touch join up: "b c"d becomes the single
        // word b cd.
        inWord = true;
        if (c == '\'' || c == '"') {
            // Holds the position of the opening quote, so that the error can show the text from
            // there on.
            const std::size_t close = i;
            ++i;
            while (i < text.size() && text[i] != c) {
                if (c == '"' && text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    ++i;
                }
                word += text[i++];
            }
            if (i == text.size()) {
                error = "a quote that does not end: " + std::string(text.substr(close));
                return std::nullopt;
            }
            ++i;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[i + 1];
            i += 2;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    if (words.empty()) {
        error = "no program to run";
        return std::nullopt;
    }
    return words;
}

TriggerCommand::TriggerCommand(std::vector<std::string> words, bool outputToError)
    : words_(std::move(words)), outputToError_(outputToError) {}

TriggerCommand::~TriggerCommand() {
    Reap();
}

std::optional<std::string> TriggerCommand::Run(const Environment& environment) {
    Reap();
    if (running_.size() >= kMostRunning) {
        return std::to_string(kMostRunning) + " runs of it still going";
    }
    // This program's environment, less the names given, then those.
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced =
            std::any_of(environment.begin(), environment.end(), [&](const auto& variable) {
                // The name must be followed directly by '=', so giving KORVANE_TIME replaces
                // KORVANE_TIME=x but leaves KORVANE_TIMEZONE=x alone.
                return text.size() > variable.first.size() && text.starts_with(variable.first) &&
                       text[variable.first.size()] == '=';
            });
        if (!replaced) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    // The arrays point into the strings of variables and words_, so neither vector may change
    // until the spawn call has returned. Both arrays must end with a null pointer.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& word : words_) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::string("out of memory");
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::string("out of memory");
    }
    (void)posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputToError_) {
        (void)posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    // The capture blocks its interrupts to wait for them and ignores SIGPIPE: the program gets
    // neither, and a group of its own.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so these have to be set back to their defaults
    // explicitly.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    (void)posix_spawnattr_setsigmask(&attributes, &none);
    (void)posix_spawnattr_setsigdefault(&attributes, &defaults);
    (void)posix_spawnattr_setpgroup(&attributes, 0);
    (void)posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    // The spawn functions return the error number itself instead of setting errno. The p variant
    // looks the program up in PATH when its name has no slash.
    const int result =
        posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return std::string(std::strerror(result));
    }
    running_.push_back(child);
    return std::nullopt;
}

void TriggerCommand::Reap() {
    std::erase_if(running_, [](pid_t child) {
        int status = 0;
        // With WNOHANG the call returns 0 for a child that still runs, which keeps it in the list.
        // ECHILD means there is no such child left to wait for, so its id is dropped too;
        // otherwise it would hold one of the limited places for good.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        return done == child || (done < 0 && errno == ECHILD);
    });
}

}  // namespace korvane
