// The X server dies under the running game: the game says so in one line on stderr and ends with
// status 1, without a crash on the way out (the forms' windows belong to a toolkit that is gone).
#include "GameSession.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

struct LossCase {
    const char* name;
    bool duringAttempt;  // killed with the game screen up, else with only the ring and its greeting
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class DisplayLoss : public GameTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(DisplayLoss, EndsWithOneLineAndStatusOne) {
    ASSERT_TRUE(game().start());
    if (GetParam().duringAttempt) {
        ASSERT_TRUE(game().startAttempt());
    }

    game().killServer();

    const std::optional<int> status = game().waitForExit();
    ASSERT_TRUE(status) << "the game still runs without its display";
    EXPECT_EQ(*status, 1) << "128 + n is a death by signal n; stderr: " << game().game().stderrText();
    EXPECT_EQ(game().game().stderrText(), "tobarin: lost the connection to the X display\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayLoss,
                         ::testing::Values(LossCase{"RingOnly", false}, LossCase{"DuringAnAttempt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
