// The settings file: its path beside the executable, the player's folder where it cannot be
// written there, reading with trimming and the buffer's limit, writing, and that nothing is kept
// between calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "AsOrdinaryUser.h"
#include "BytesRead.h"
#include "TempFolder.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

namespace fs = std::filesystem;
using mod_RGN_Proc::IniFileBesideExecutable;
using mod_RGN_UserFunction::ReadIniValue;
using mod_RGN_UserFunction::WriteIniValue;

// Each test has a new folder that stands for the executable's folder, with the player's settings
// folder inside it, so the settings of whoever runs the tests are neither read nor changed.
class IniValues : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the path matters: no file called tobarin is ever created there.
        // ThePathIsWorkedOutOnEveryCall and IniPath change it while the runtime is running.
        sim.exePath = (dir / "tobarin").string();
        // Saved before it is overwritten. If the variable was not set, savedXdg stays empty and
        // TearDown unsets it again instead of leaving an empty value behind.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedXdg = xdg;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Tests that expect exactly one message box or one line on standard error share a process
        // with others, so earlier notices must not count.
        mod_RGN_Proc::ForgetIniNotices();
        Runtime::start(sim);
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The folder itself goes later, when the fixture's members are destroyed.
    void TearDown() override {
        Runtime::stop();
        if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

    fs::path IniFile() const { return dir / "tobarin.ini"; }
    // Binary mode keeps CR LF exactly as given, and the temporary stream closes at the end of the
    // statement, so the text is in the file before the next read.
    void WriteFile(const std::string& text) const { std::ofstream(IniFile(), std::ios::binary) << text; }
    std::string FileText() const {
        // A file that cannot be opened gives an empty string, not an error.
        std::ifstream in(IniFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay declared before dir, which is a reference to the path held inside this object.
    test_support::TempFolder folder{"tobarin-ini-"};
    const fs::path& dir = folder.path();
    SimBackend sim;
    std::optional<std::string> savedXdg;
};

struct PathCase {
    const char* exePath;
    const char* iniPath;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.exePath; }
// IniValues already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IniPath : public IniValues, public ::testing::WithParamInterface<PathCase> {};

TEST_P(IniPath, HasOneSeparatorAndTheExecutablesNameWithoutExtension) {
    sim.exePath = GetParam().exePath;
    EXPECT_EQ(IniFileBesideExecutable(), GetParam().iniPath);
}

// At a root the folder already ends in its separator, so "/tobarin" must not become
// "//tobarin.ini". "Tobarin.bin" shows that an extension is replaced, not added to, and that the
// name keeps its capitals.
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

// The second round writes beside an existing key and replaces "3" with the longer "-12"; MHIT must
// come through that replacement unchanged.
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

// The carriage return belongs to the line end, so HIT reads "5" and not "5\r". HIT under a section
// the file lacks reads empty, although [DATA] has that key.
TEST_F(IniValues, ValuesWrittenByTheWindowsFunctionsReadTheSame) {
    WriteFile("[DATA]\r\nHIT=5\r\nMHIT=11\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "5");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "11");
    EXPECT_EQ(ReadIniValue("OTHER", "HIT"), "");
}

// Quotes keep the blanks inside them away from the reader's own trimming, so the value comes
// back with them and only the kit's trimming of spaces is left.
struct TrimCase {
    // The whole key line as it stands in the file, quotes included; value is what the read must
    // return.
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

// In the third case the blank between 4 and 5 stays while the two at the end go. A value of
// nothing but blanks becomes empty, and tabs survive because only spaces are trimmed.
INSTANTIATE_TEST_SUITE_P(Values, Trimming,
                         ::testing::Values(TrimCase{"HIT=\" 12 \"", "12"}, TrimCase{"HIT=\"   -3\"", "-3"},
                                           TrimCase{"HIT=\"4 5  \"", "4 5"}, TrimCase{"HIT=\"   \"", ""},
                                           TrimCase{"HIT=\"\t7\t\"", "\t7\t"}));

// Checks the round trip only: it does not tell whether the blanks go when writing or when reading.
TEST_F(IniValues, AWrittenValueWithSpacesReadsBackTrimmed) {
    WriteIniValue("DATA", "HIT", "  42 ");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "42");
}

// The value is the digits 0 to 9 repeated up to 600 characters, so a shifted or misplaced cut
// would show. Writing exactly 510 bytes afterwards proves that the limit itself still fits and
// loses nothing.
TEST_F(IniValues, AValueLongerThan510BytesIsCut) {
    std::string value;
    for (int i = 0; value.size() < 600; ++i) value += std::to_string(i % 10);
    WriteIniValue("DATA", "HIT", value);
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), value.substr(0, 510));

    WriteIniValue("DATA", "HIT", value.substr(0, 510));
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), value.substr(0, 510));
}

// A path remembered from the first call would return "9" for the second executable. The write
// through other.ini must also leave the first file alone, so "9" is there again when the path is
// set back.
TEST_F(IniValues, ThePathIsWorkedOutOnEveryCall) {
    WriteIniValue("DATA", "HIT", "9");
    sim.exePath = (dir / "other").string();
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "");
    WriteIniValue("DATA", "HIT", "1");
    EXPECT_TRUE(fs::exists(dir / "other.ini"));
    sim.exePath = (dir / "tobarin").string();
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "9");
}

// The file is rewritten without the kit knowing; a value kept from the earlier read would still
// give "1".
TEST_F(IniValues, EveryReadGoesToTheFile) {
    WriteIniValue("DATA", "HIT", "1");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "1");
    WriteFile("[DATA]\r\nHIT=2\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "2");
}

// ---- Reads in a batch

// Two keys read in a batch cost one pass over the file, two read alone cost two.
TEST_F(IniValues, ABatchReadsTheFileOnce) {
    // The filler asked for is 2097152 bytes, so the file's own size outweighs small reads made by
    // anything else in the process.
    WriteFile(test_support::RecordAfterComments(2u << 20, "[DATA]\r\nHIT=3\r\nMHIT=7\r\n"));
    const std::uint64_t size = fs::file_size(IniFile());

    // The counter only serves as a difference: it is sampled before and after each pair of reads.
    std::uint64_t before = test_support::BytesReadSoFar();
    {
        mod_RGN_Proc::IniReadBatch batch;
        EXPECT_EQ(ReadIniValue("DATA", "HIT"), "3");
        EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "7");
    }
    const std::uint64_t inBatch = test_support::BytesReadSoFar() - before;
    before = test_support::BytesReadSoFar();
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "3");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "7");
    const std::uint64_t alone = test_support::BytesReadSoFar() - before;

    // One pass must cost at least the size and less than one and a half times it, two passes at
    // least twice the size. The gap between leaves room for stray reads without confusing one pass
    // with two.
    EXPECT_GE(inBatch, size);
    EXPECT_LT(inBatch, size + size / 2) << "the batch read the file more than once";
    EXPECT_GE(alone, 2 * size) << "reads outside a batch go to the file each";
}

// A batch answers from the file as its first read found it, until a write through the kit;
// once it is gone, every read goes to the file again.
TEST_F(IniValues, ABatchKeepsItsPassAndNothingOutlivesIt) {
    WriteFile("[DATA]\r\nHIT=3\r\nMHIT=7\r\n");
    {
        mod_RGN_Proc::IniReadBatch batch;
        EXPECT_EQ(ReadIniValue("DATA", "HIT"), "3");
        WriteFile("[DATA]\r\nHIT=4\r\nMHIT=8\r\n");
        // "7" comes from the pass made for HIT; "8" would mean that the batch had gone back to the
        // changed file.
        EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "7");
        // The write drops the pass and works on the file as it is now, so HIT reads "4"
        // afterwards: the old "3" is neither answered nor written back.
        WriteIniValue("DATA", "MHIT", "9");
        EXPECT_EQ(ReadIniValue("DATA", "HIT"), "4");
        EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "9");
        // Batches do not nest: making a second one while the first is alive throws.
        EXPECT_THROW(mod_RGN_Proc::IniReadBatch(), std::logic_error);
    }
    WriteFile("[DATA]\r\nHIT=5\r\n");
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "5");
    EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "");
}

// ---- Where the record lives when it cannot be written beside the executable

enum class Place { Beside, UserFolder };

// One arrangement of the folders and its expected outcome. With saved false, place still tells
// which path is reported to the player, though nothing can be written there.
struct PlaceCase {
    const char* name;
    // Set where the arrangement relies on permission bits, which do not hold back the root user.
    bool asOrdinaryUser;
    // Runs after SetUp and before the test's first call into the kit. A null function leaves the
    // folder empty.
    std::function<void(const fs::path& dir)> arrange;  // the executable is dir/tobarin
    Place place;                                       // where the record is read and written
    bool saved;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// Replaces all permission bits: the folder can still be listed and entered, but no entry can be
// created in it. TempFolder opens it up again before removing it.
void ReadOnlyFolder(const fs::path& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec); }

const PlaceCase kPlaceCases[] = {
    {"writable_folder", false, nullptr, Place::Beside, true},
    {"existing_record_beside", false, [](const fs::path& dir) { Write(dir / "tobarin.ini", "[DATA]\r\nHIT=3\r\n"); },
     Place::Beside, true},
    {"installed_in_an_unwritable_folder", true,
     [](const fs::path& dir) {
         // Must come before the folder is closed, since nothing can be created in it afterwards.
         // The config folder stays writable, so the record has somewhere to go.
         fs::create_directory(dir / "config");
         ReadOnlyFolder(dir);
     },
     Place::UserFolder, true},
    {"read_only_record_beside", true,
     [](const fs::path& dir) {
         Write(dir / "tobarin.ini", "[DATA]\r\nHIT=3\r\n");
         fs::permissions(dir / "tobarin.ini", fs::perms::owner_read);
     },
     Place::UserFolder, true},
    {"folder_named_like_the_record", false, [](const fs::path& dir) { fs::create_directory(dir / "tobarin.ini"); },
     Place::UserFolder, true},
    {"link_beside_to_a_record_not_made_yet", false,
     [](const fs::path& dir) {
         // The link's target is relative to the link's own folder, so it means kept/record.ini
         // there. That folder exists and the file does not, so a write through the link can create
         // it.
         fs::create_directory(dir / "kept");
         fs::create_symlink(fs::path("kept") / "record.ini", dir / "tobarin.ini");
     },
     Place::Beside, true},
    {"link_beside_into_a_missing_folder", false,
     [](const fs::path& dir) { fs::create_symlink(fs::path("missing") / "record.ini", dir / "tobarin.ini"); },
     Place::UserFolder, true},
    {"nowhere_writable", true,
     [](const fs::path& dir) {
         fs::create_directory(dir / "config");
         ReadOnlyFolder(dir / "config");
         ReadOnlyFolder(dir);
     },
     Place::Beside, false},
    {"nowhere_writable_with_a_folder_in_the_way", false,
     [](const fs::path& dir) {
         // Blocks both places without permission bits, so it holds for root too: a folder has the
         // record's name and a plain file has the name of the player's folder.
         fs::create_directory(dir / "tobarin.ini");
         Write(dir / "config", "a file where the folder should be");
     },
     Place::Beside, false},
};

class IniPlace : public IniValues, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(IniPlace, RecordGoesWhereItCanBeWritten) {
    const PlaceCase& c = GetParam();
    if (c.asOrdinaryUser && !test_support::RunAsOrdinaryUser()) return;
    // Calling an empty std::function would throw.
    if (c.arrange) c.arrange(dir);
    const fs::path beside = dir / "tobarin.ini";
    const fs::path user = dir / "config" / "tobarin" / "tobarin.ini";
    const fs::path expected = c.place == Place::Beside ? beside : user;
    // is_regular_file follows links, so a link to a missing file, a folder or no file at all gives
    // nullopt. FileText reads this same path.
    const auto besideBefore = fs::is_regular_file(beside) ? std::optional(FileText()) : std::nullopt;
    // Noted before any write, because saving by replacing the file would turn the link into a
    // plain one.
    const bool besideIsLink = fs::is_symlink(beside);
    sim.answerMessageBox = [](const MessageBoxCall&) { return vbOK; };

    // Asked before anything is written, so the place must be chosen without a record having been
    // saved first.
    EXPECT_EQ(mod_RGN_Proc::IniFilePath(), expected.string());
    {
        // Both ways of saving are used: two values in one commit, then a single write once the
        // batch is gone. HIT ends as "5" while MHIT keeps the "8" of the batch.
        mod_RGN_Proc::IniWriteBatch batch;
        WriteIniValue("DATA", "HIT", "4");
        WriteIniValue("DATA", "MHIT", "8");
        batch.commit();
    }
    WriteIniValue("DATA", "HIT", "5");

    if (c.saved) {
        EXPECT_EQ(ReadIniValue("DATA", "HIT"), "5");
        EXPECT_EQ(ReadIniValue("DATA", "MHIT"), "8");
        std::ifstream in(expected, std::ios::binary);
        EXPECT_TRUE(in.good()) << expected;
        EXPECT_TRUE(sim.messageBoxes.empty());
    } else {
        // The commit and the single write after it both fail, yet only one box may appear.
        ASSERT_EQ(sim.messageBoxes.size(), 1u) << "the player is told once";
        EXPECT_EQ(sim.messageBoxes[0].text, "記録を保存できませんでした。\n" + expected.string());
    }
    EXPECT_EQ(fs::is_symlink(beside), besideIsLink) << "a link beside the executable stays a link";
    if (c.place == Place::UserFolder) {
        EXPECT_EQ(fs::is_regular_file(beside) ? std::optional(FileText()) : std::nullopt, besideBefore)
            << "the file beside the executable is left as it was";
    }
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Folders, IniPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniValues, WithoutXdgConfigHomeTheUserFolderIsInHome) {
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied into a string, since the pointer from getenv may not survive the setenv below. The
    // checks are EXPECT, not ASSERT, so that a failure still reaches the line that restores HOME.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(mod_RGN_Proc::IniFileInUserFolder(), (dir / ".config" / "tobarin" / "tobarin.ini").string());
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(mod_RGN_Proc::IniFileInUserFolder(), (dir / ".config" / "tobarin" / "tobarin.ini").string());
    ::setenv("HOME", savedHome.c_str(), 1);
}

// A huge file beside the executable is not read or copied: the record goes to the player's folder,
// with one line on standard error, and the file stays as it was, holes and all.
TEST_F(IniValues, AnOversizedFileIsLeftAsItIs) {
    {
        std::ofstream out(IniFile(), std::ios::binary);
        out << "[DATA]\r\nHIT=3\r\n";
    }
    // Grows the file to 1073741824 bytes without writing them; on file systems with sparse files
    // the added part takes no blocks.
    fs::resize_file(IniFile(), std::uintmax_t{1} << 30);
    struct stat before {};
    ASSERT_EQ(::stat(IniFile().c_str(), &before), 0);

    // Captures from the first read to the last, so that the single line is counted over reads, a
    // batch and its commit together.
    testing::internal::CaptureStderr();
    // The file does hold HIT=3, but an oversized file is not consulted, so the value reads empty.
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "");
    {
        mod_RGN_Proc::IniWriteBatch batch;
        WriteIniValue("DATA", "HIT", "4");
        WriteIniValue("DATA", "MHIT", "4");
        batch.commit();
    }
    EXPECT_EQ(ReadIniValue("DATA", "HIT"), "4");
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(IniFile().string()), std::string::npos) << said;
    EXPECT_NE(said.find((dir / "config" / "tobarin" / "tobarin.ini").string()), std::string::npos) << said;
    struct stat after {};
    ASSERT_EQ(::stat(IniFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    // The size alone would not show a rewrite that filled the holes with real zeros; the block
    // count would.
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    std::ifstream user(dir / "config" / "tobarin" / "tobarin.ini", std::ios::binary);
    // Compares the exact bytes: the new record holds only the two values written, and HIT=3 was
    // not carried over.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "[DATA]\r\nHIT=4\r\nMHIT=4\r\n");
}

}  // namespace
}  // namespace tobarin
