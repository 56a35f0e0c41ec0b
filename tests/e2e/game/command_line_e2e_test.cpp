// The command line of the real program, with no display at all: --help and --version answer on
// stdout and end with status 0; anything else prints the usage on stderr and ends with status 2.
#include <gtest/gtest.h>

#include <ostream>

#include "ChildProcess.h"

using tobarin::xharness::ChildProcess;

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* stdoutStart;  // what each stream begins with
    const char* stderrStart;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersWithoutADisplay) {
    const CommandLineCase& c = GetParam();
    ChildProcess program(TOBARIN_EXE, c.args, {}, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.waitForExit(std::chrono::seconds(20)), std::optional<int>(c.status)) << program.stderrText();
    // An empty expectation means nothing at all on that stream.
    const auto expectStart = [](const std::string& text, const std::string& start) {
        if (start.empty()) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        }
    };
    expectStart(program.stdoutText(), c.stdoutStart);
    expectStart(program.stderrText(), c.stderrStart);
}

constexpr const char* kUsage = "Usage: tobarin [--help | --version]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kUsage, ""}, CommandLineCase{"ShortHelp", {"-h"}, 0, kUsage, ""},
        CommandLineCase{"Version", {"--version"}, 0, "tobarin " TOBARIN_VERSION "\n", ""},
        CommandLineCase{"UnknownOption",
                        {"--fullscreen"},
                        2,
                        "",
                        "tobarin: unknown option '--fullscreen'\nUsage: tobarin [--help | --version]\n"},
        CommandLineCase{"StrayArgument", {"file.txt"}, 2, "", "tobarin: unknown option 'file.txt'\n"},
        // The first argument decides; nothing after it is looked at.
        CommandLineCase{"HelpFirst", {"--help", "--bogus"}, 0, kUsage, ""},
        // The display named as X programs take it is no answer of its own.
        CommandLineCase{"HelpAfterTheDisplay", {"-display", ":99", "--help"}, 0, kUsage, ""},
        CommandLineCase{
            "DisplayWithoutAName", {"-display"}, 2, "", "tobarin: option '-display' needs a display name\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without any argument and without a display, the game cannot start: one line and status 1.
TEST(CommandLineNoDisplay, GameWithoutADisplayEndsWithOneLine) {
    ChildProcess program(TOBARIN_EXE, {}, {}, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.waitForExit(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_EQ(program.stderrText(), "tobarin: cannot open the X display; set DISPLAY or start an X server\n");
    EXPECT_EQ(program.stdoutText(), "");
}

}  // namespace
