// Our settings functions and the system's on the same file: each reads what the other wrote,
// and a write by one leaves what the other wrote in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RealProfile.h"
#include "TempFolder.h"
#include "platform/profile/Profile.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string section, key, value;
};

// The record as the game keeps it, with a second section and a value with spaces.
const std::vector<Entry> kEntries = {
    {"DATA", "HIT", "3"}, {"DATA", "MHIT", "12"}, {"Other", "Name", "two words"}, {"DATA", "Note", "x=y"}};

// Only the section and key of the entry are used, so a caller that just asks may leave the value
// empty. The default "(none)" tells a missing key from an empty value.
std::string ours(const Entry& e, const std::string& file) {
    char buffer[256];
    const std::uint32_t n = tobarin::GetPrivateProfileStringA(e.section.c_str(), e.key.c_str(), "(none)", buffer,
                                                              sizeof buffer, file.c_str());
    // The returned count sets the length: for HIT=3 it is 1, and the rest of the buffer is
    // ignored.
    return std::string(buffer, n);
}

class ProfileInterop : public testing::Test {
protected:
    // A full path, because the system's profile functions look for a bare file name in the Windows
    // folder.
    std::string file() const { return (folder_ / "tobarin.ini").string(); }
    std::string bytes() const {
        // Binary mode, since text mode would turn CR LF into LF and hide the line ends from the
        // test.
        std::ifstream in(folder_ / "tobarin.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    tobarin::test_support::TempFolder temp_{"tobarin-profile-"};
    // Bound to what temp_ returns, so temp_ has to stay declared first.
    const fs::path& folder_ = temp_.path();
};

TEST_F(ProfileInterop, OursReadsWhatTheSystemWrote) {
    // Note comes after Other in the list, so the last write has to go back into the earlier DATA
    // section.
    for (const Entry& e : kEntries) ASSERT_TRUE(win32test::writeRealProfileString(e.section, e.key, e.value, file()));
    EXPECT_NE(bytes().find("\r\n"), std::string::npos) << "the system writes CRLF line ends";
    for (const Entry& e : kEntries) EXPECT_EQ(ours(e, file()), e.value) << e.section << "/" << e.key;
    EXPECT_EQ(ours({"DATA", "Missing", ""}, file()), "(none)");
}

TEST_F(ProfileInterop, TheSystemReadsWhatOursWrote) {
    for (const Entry& e : kEntries)
        ASSERT_TRUE(
            tobarin::WritePrivateProfileStringA(e.section.c_str(), e.key.c_str(), e.value.c_str(), file().c_str()));
    ASSERT_TRUE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", file().c_str()));  // an update in place
    for (const Entry& e : kEntries) {
        // HIT was written twice, 3 and then 4; the other keys keep their listed values.
        const std::string expected = e.key == "HIT" ? "4" : e.value;
        EXPECT_EQ(win32test::realProfileString(e.section, e.key, "(none)", file()), expected) << e.key;
    }
}

TEST_F(ProfileInterop, EachUpdatesTheOthersFileAndKeepsTheRest) {
    for (const Entry& e : kEntries) ASSERT_TRUE(win32test::writeRealProfileString(e.section, e.key, e.value, file()));
    ASSERT_TRUE(tobarin::WritePrivateProfileStringA("DATA", "MHIT", "13", file().c_str()));
    ASSERT_TRUE(win32test::writeRealProfileString("Other", "Name", "three", file()));
    // Each changed value is read by the side that did not write it; HIT and Note, left alone by
    // both updates, must survive.
    EXPECT_EQ(win32test::realProfileString("DATA", "MHIT", "", file()), "13");
    EXPECT_EQ(ours({"Other", "Name", ""}, file()), "three");
    EXPECT_EQ(ours({"DATA", "HIT", ""}, file()), "3");
    EXPECT_EQ(win32test::realProfileString("DATA", "Note", "", file()), "x=y");
}

}  // namespace
