#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "FileImage.h"
#include "TriggerCommand.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// A command line splits into words as a shell splits it, and nothing else happens to them.
TEST(TriggerCommand, SplitsACommandLineIntoWordsWithoutAShell) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"notify-send alarm", {"notify-send", "alarm"}},
        {"  a\t b  ", {"a", "b"}},
        {"logger -t korvane 'port lost on $PORT'",
         {"logger", "-t", "korvane", "port lost on $PORT"}},
        {"echo \"say \\\"hi\\\" \\\\ now\"", {"echo", "say \"hi\" \\ now"}},
        {"echo a\\ b", {"echo", "a b"}},
        {"echo $(touch x) `id` ; rm *", {"echo", "$(touch", "x)", "`id`", ";", "rm", "*"}},
        {"echo ''", {"echo", ""}},
        {"a'b c'd", {"ab cd"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto words = TriggerCommand::Split(c.text, error);
        ASSERT_TRUE(words) << c.text << ": " << error;
        EXPECT_EQ(*words, c.words) << c.text;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"", "no program to run"},
        {"   ", "no program to run"},
        {"echo 'open", "a quote that does not end: 'open"},
        {"echo \"open", "a quote that does not end: \"open"},
    };
    for (const auto& [text, why] : bad) {
        std::string error;
        EXPECT_FALSE(TriggerCommand::Split(text, error)) << text;
        EXPECT_EQ(error, why) << text;
    }
}

class TriggerCommandRun : public testing::Test {
  protected:
    // A script at `name` in the test's folder with `body` after its first line.
    std::string Script(const std::string& name, const std::string& body) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    // Waits (at most 10 s) until `path` is there.
    static bool WaitFor(const std::filesystem::path& path) {
        for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return std::filesystem::exists(path);
    }
    // Reaps until no run is left (at most 10 s).
    static bool ReapAll(TriggerCommand& command) {
        for (int i = 0; i < 1000 && command.Running() != 0; ++i) {
            std::this_thread::sleep_for(10ms);
            command.Reap();
        }
        return command.Running() == 0;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::TempDir dir;
};

// The program runs with what happened in its environment, its words as they are: a word that a
// shell would run stays a word, and the program is reaped once it ends.
TEST_F(TriggerCommandRun, RunsTheProgramWithTheEnvironmentAndItsWordsLiterally) {
    const std::string script =
        Script("env.sh",
               "printf '%s|' \"$@\" > \"$1.tmp\"\n"
               "env | grep -E '^KORVANE_(TRIGGER|PORT|DESCRIPTION)=' | sort >> \"$1.tmp\"\n"
               "mv \"$1.tmp\" \"$1\"\n");
    const std::string out = (dir / "out").string();
    const std::string touched = (dir / "touched").string();
    std::string error;
    const auto words = TriggerCommand::Split(script + " " + out + " '$(touch " + touched +
                                                 ")' `touch " + touched + "` ;touch " + touched,
                                             error);
    ASSERT_TRUE(words) << error;
    TriggerCommand command(*words);
    ::setenv("KORVANE_PORT", "this program's own", 1);
    const auto problem = command.Run({{"KORVANE_TRIGGER", "error=parity"},
                                      {"KORVANE_PORT", "2"},
                                      {"KORVANE_DESCRIPTION", "parity error on COM2"}});
    ::unsetenv("KORVANE_PORT");
    ASSERT_FALSE(problem) << *problem;
    ASSERT_TRUE(WaitFor(out));
    EXPECT_EQ(Read(out), out + "|$(touch " + touched + ")|`touch|" + touched + "`|;touch|" +
                             touched +
                             "|KORVANE_DESCRIPTION=parity error on COM2\n"
                             "KORVANE_PORT=2\n"
                             "KORVANE_TRIGGER=error=parity\n");
    EXPECT_TRUE(ReapAll(command));
    EXPECT_FALSE(std::filesystem::exists(touched));
}

// A program that cannot start says why; runs beyond kMostRunning at once are not started.
TEST_F(TriggerCommandRun, AMissingProgramAndTooManyRunsAreRefused) {
    TriggerCommand missing({(dir / "nowhere").string()});
    const auto why = missing.Run({});
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "No such file or directory");
    EXPECT_EQ(missing.Running(), 0u);

    const std::string gate = (dir / "gate").string();
    TriggerCommand waiting(
        {Script("wait.sh", "while [ ! -e \"$1\" ]; do sleep 0.02; done\n"), gate});
    for (std::size_t i = 0; i < TriggerCommand::kMostRunning; ++i) {
        ASSERT_FALSE(waiting.Run({}));
    }
    const auto refused = waiting.Run({});
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "8 runs of it still going");
    std::ofstream{gate};
    EXPECT_TRUE(ReapAll(waiting));
    EXPECT_FALSE(waiting.Run({}));  // room again
    EXPECT_TRUE(ReapAll(waiting));
}

}  // namespace
}  // namespace korvane
