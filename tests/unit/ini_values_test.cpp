// The settings file beside the executable: its path, reading with trimming and the buffer's
// limit, writing, and that nothing is kept between calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

namespace fs = std::filesystem;
using mod_RGN_Proc::IniFilePath;
using mod_RGN_UserFunction::ReadIniValue;
using mod_RGN_UserFunction::WriteIniValue;

class IniValues : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tobarin-ini-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        sim.exePath = (dir / "tobarin").string();
        Runtime::start(sim);
    }
    void TearDown() override {
        Runtime::stop();
        fs::remove_all(dir);
    }

    fs::path IniFile() const { return dir / "tobarin.ini"; }
    void WriteFile(const std::string& text) const { std::ofstream(IniFile(), std::ios::binary) << text; }
    std::string FileText() const {
        std::ifstream in(IniFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
    SimBackend sim;
};

struct PathCase {
    const char* exePath;
    const char* iniPath;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.exePath; }
class IniPath : public IniValues, public ::testing::WithParamInterface<PathCase> {};

TEST_P(IniPath, HasOneSeparatorAndTheExecutablesNameWithoutExtension) {
    sim.exePath = GetParam().exePath;
    EXPECT_EQ(IniFilePath(), GetParam().iniPath);
}

INSTANTIATE_TEST_SUITE_P(Executables, IniPath,
                         ::testing::Values(PathCase{"/tobarin", "/tobarin.ini"},
                                           PathCase{"/opt/game/tobarin", "/opt/game/tobarin.ini"},
                                           PathCase{"/opt/game/Tobarin.bin", "/opt/game/Tobarin.ini"},
                                           PathCase{"C:\\Tobarin.exe", "C:\\Tobarin.ini"},
                                           PathCase{"C:\\Games\\Tobarin.exe", "C:\\Games\\Tobarin.ini"}));

TEST_F(IniValues, AMissingFileReadsEmptyAndIsNotCreated) {
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "");
    EXPECT_FALSE(fs::exists(IniFile()));
}

TEST_F(IniValues, AWriteCreatesTheFileAndReadsBack) {
    WriteIniValue("DATA", "HIT", "3");
    ASSERT_TRUE(fs::exists(IniFile()));
    EXPECT_NE(FileText().find("[DATA]"), std::string::npos);
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "3");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "");

    WriteIniValue("DATA", "MHIT", "7");
    WriteIniValue("DATA", "HIT", "-12");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "-12");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "7");
}

TEST_F(IniValues, ValuesWrittenByTheWindowsFunctionsReadTheSame) {
    WriteFile("[DATA]\r\nHIT=5\r\nMHIT=11\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "5");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "11");
    EXPECT_EQ(ReadIniValue("OTHER", "HIT"), "");
}

// Quotes keep the blanks inside them away from the reader's own trimming, so the value comes
// back with them and only the kit's trimming of spaces is left.
struct TrimCase {
    const char* line;
    const char* value;
};
// Tabs and quotes spelled out, so that the case reads as a plain name.
void PrintTo(const TrimCase& c, std::ostream* os) {
    for (const char* p = c.line; *p; ++p) *os << (*p == '\t' ? "<tab>" : *p == '"' ? "'" : std::string(1, *p));
}
class Trimming : public IniValues, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(Trimming, RemovesSpacesAtBothEndsOnly) {
    WriteFile(std::string("[DATA]\r\n") + GetParam().line + "\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, Trimming,
                         ::testing::Values(TrimCase{"HIT=\" 12 \"", "12"}, TrimCase{"HIT=\"   -3\"", "-3"},
                                           TrimCase{"HIT=\"4 5  \"", "4 5"}, TrimCase{"HIT=\"   \"", ""},
                                           TrimCase{"HIT=\"\t7\t\"", "\t7\t"}));

TEST_F(IniValues, AWrittenValueWithSpacesReadsBackTrimmed) {
    WriteIniValue("DATA", "HIT", "  42 ");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "42");
}

TEST_F(IniValues, AValueLongerThan510BytesIsCut) {
    std::string value;
    for (int i = 0; value.size() < 600; ++i) value += std::to_string(i % 10);
    WriteIniValue("DATA", "HIT", value);
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), value.substr(0, 510));

    WriteIniValue("DATA", "HIT", value.substr(0, 510));
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), value.substr(0, 510));
}

TEST_F(IniValues, ThePathIsWorkedOutOnEveryCall) {
    WriteIniValue("DATA", "HIT", "9");
    sim.exePath = (dir / "other").string();
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "");
    WriteIniValue("DATA", "HIT", "1");
    EXPECT_TRUE(fs::exists(dir / "other.ini"));
    sim.exePath = (dir / "tobarin").string();
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "9");
}

TEST_F(IniValues, EveryReadGoesToTheFile) {
    WriteIniValue("DATA", "HIT", "1");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "1");
    WriteFile("[DATA]\r\nHIT=2\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "2");
}

}  // namespace
}  // namespace tobarin
