// A writer killed at random moments never leaves a torn settings file: whatever remains under the
// file's name is a complete record that the writer wrote.
#include "platform/profile/Profile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"

namespace fs = std::filesystem;
using tobarin::GetPrivateProfileStringA;
using tobarin::WritePrivateProfileStringA;
using tobarin::test_support::TempFolder;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int ReadNumber(const char* file, const char* key) {
    char buffer[512];
    const std::uint32_t n = GetPrivateProfileStringA("DATA", key, "", buffer, 511, file);
    int value = 0;
    std::from_chars(buffer, buffer + n, value);
    return value;
}

// What the game does after each hit: the current streak and the best one, saved together. Runs
// until killed.
[[noreturn]] void SaveRecordsForever(const char* file) {
    const pid_t parent = ::getppid();
    for (int hit = ReadNumber(file, "HIT") + 1; ::getppid() == parent; ++hit) {
        const std::string text = std::to_string(hit);
        tobarin::WriteProfileStrings({{"DATA", "HIT", text}, {"DATA", "MHIT", text}}, file);
    }
    ::_exit(0);
}

struct Record {
    int hit;
    int best;
};

// The only forms the file may have: the record exactly as written, nothing more or less.
testing::AssertionResult ParseRecord(const std::string& bytes, Record& record) {
    const std::string head = "[DATA]\r\nHIT=";
    const std::size_t hitEnd = bytes.find("\r\nMHIT=");
    if (bytes.compare(0, head.size(), head) != 0 || hitEnd == std::string::npos || bytes.size() < 2 ||
        bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
        return testing::AssertionFailure() << "not a complete record: \"" << bytes << '"';
    }
    const char* hit = bytes.data() + head.size();
    const char* best = bytes.data() + hitEnd + 7;
    const char* end = bytes.data() + bytes.size() - 2;
    const auto h = std::from_chars(hit, bytes.data() + hitEnd, record.hit);
    const auto b = std::from_chars(best, end, record.best);
    if (h.ptr != bytes.data() + hitEnd || b.ptr != end || h.ec != std::errc() || b.ec != std::errc()) {
        return testing::AssertionFailure() << "torn numbers: \"" << bytes << '"';
    }
    return testing::AssertionSuccess();
}

TEST(ProfileCrashTest, KilledWriterLeavesCompleteRecord) {
    TempFolder dir("profile_crash_test.");
    const fs::path file = dir.path() / "tobarin.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "MHIT", "0", file.c_str()));

    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    Record last{0, 0};
    for (int round = 0; round < 200; ++round) {
        const int delay = delayUs(rng);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveRecordsForever(file.c_str());
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        Record now{};
        ASSERT_TRUE(ParseRecord(ReadBytes(file), now)) << "round " << round;
        // Both keys change in one replace: the file never holds a new HIT with an old MHIT.
        EXPECT_EQ(now.best, now.hit);
        EXPECT_GE(now.hit, last.hit);
        EXPECT_GE(now.best, last.best);
        last = now;
    }
    EXPECT_GT(last.hit, 0) << "no write ever finished; the kills came too early to test anything";

    // A kill between creating the new file and renaming it leaves that file; the next save
    // removes every such leftover.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "tobarin.ini" || name.rfind("tobarin.ini.saving-", 0) == 0) << name;
    }
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "0", file.c_str()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
