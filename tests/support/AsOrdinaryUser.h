// Permission bits do not stop root, and the suite runs as root in CI. A test that needs them to
// hold runs its body in a second run of the same test executable as the user nobody (through
// setpriv), and the first run checks that the second one passed.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tobarin::test_support {

// True where the calling test should run its body: as an ordinary user already, or in the second
// run. As root it runs the test again as nobody, expects it to pass and returns false.
inline bool RunAsOrdinaryUser() {
    if (::geteuid() != 0) return true;
    const char* inner = std::getenv("TOBARIN_TEST_AS_USER");
    if (inner != nullptr) {
        ADD_FAILURE() << "still root after setpriv";
        return false;
    }
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot find the test executable";
        return false;
    }
    self[n] = '\0';
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("TOBARIN_TEST_AS_USER", "1", 1);
        ::execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self, filter.c_str(),
                 "--gtest_brief=1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0) output.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR) break;
    }
    ::close(out[0]);
    std::fwrite(output.data(), 1, output.size(), stdout);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot run the test as nobody";
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run as nobody failed (see its output above), status " << status;
    // A filter that matched nothing would pass too.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << "the run as nobody ran no test";
    return false;
}

}  // namespace tobarin::test_support
