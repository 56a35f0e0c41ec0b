// The settings engine on Windows where the file system says no: the read-only attribute, access
// rights that deny writing, a file another program holds open, a folder in the file's place; and
// what it must keep: CR LF line ends, ANSI bytes, UTF-16, the record's place, one replace per save.
//
// Under Wine, access lists are not enforced: Wine turns an access list into the Unix permission
// bits of the file (a deny entry is dropped, the list read back is made from the bits), and the
// tests run as root, for whom those bits do not count. Nor is the read-only attribute enforced
// for root (Wine keeps it as missing write bits): the system's own WritePrivateProfileStringW
// and MoveFileExW then replace a read-only file, which Windows refuses. So:
// - the engine's own check of the read-only attribute is tested everywhere, and a file whose
//   access list denies writing is refused everywhere (Windows refuses the open; Wine shows the
//   file as read-only);
// - a folder whose access list denies new files is refused where the system itself refuses the
//   user a new file there (Windows), and written whole where it does not (Wine as root);
// - what Wine does enforce, sharing modes, a folder at the file's path and a missing folder, is
//   tested the same everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "FileRights.h"
#include "RealProfile.h"
#include "TempFolder.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/toolkit/Runtime.h"
#include "rgn/mod_RGN_Proc.h"

namespace {

namespace fs = std::filesystem;
using tobarin::ProfileWrite;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Ours(const std::string& section, const std::string& key, const fs::path& file) {
    char buffer[256];
    const std::uint32_t n = tobarin::GetPrivateProfileStringA(section.c_str(), key.c_str(), "(none)", buffer,
                                                              sizeof buffer, file.string().c_str());
    return std::string(buffer, n);
}

// "[DATA]\r\nHIT=3\r\n" as UTF-16 little-endian with its byte-order mark.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

class ProfileFaults : public testing::Test {
protected:
    ~ProfileFaults() override {
        // Whatever a case locked is opened again, so that the folder can go.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ec)) {
            win32test::allowEverything(entry.path().string());
            win32test::setReadOnly(entry.path().string(), false);
        }
        win32test::allowEverything(folder_.string());
    }
    fs::path ini() const { return folder_ / "tobarin.ini"; }
    std::string iniName() const { return ini().string(); }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.insert(entry.path().filename().string());
        return found;
    }

    tobarin::test_support::TempFolder temp_{"tobarin-faults-"};
    const fs::path& folder_ = temp_.path();
};

// Writes that the engine makes, and the bytes they leave.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    std::vector<ProfileWrite> writes;
    std::string after;
};

const std::string kShiftJis = "\x93\xFA\x96\x7B";  // 日本 in the Japanese ANSI code page

const std::vector<WriteCase> kWriteCases = {
    {"NewFileGetsTheSectionAndKeysWithCrLf",
     std::nullopt,
     {{"DATA", "HIT", "3"}, {"DATA", "MHIT", "12"}},
     "[DATA]\r\nHIT=3\r\nMHIT=12\r\n"},
    {"ReplacingAKeyKeepsTheOtherLinesAndTheirBytes",
     "; " + kShiftJis + "\r\n[DATA]\r\nHIT=3\r\nMHIT=12\r\n\r\n[Other]\r\nName=" + kShiftJis + "\r\n",
     {{"DATA", "HIT", "4"}},
     "; " + kShiftJis + "\r\n[DATA]\r\nHIT=4\r\nMHIT=12\r\n\r\n[Other]\r\nName=" + kShiftJis + "\r\n"},
    {"ANewKeyGoesIntoItsSectionWithTheFilesLineEnds",
     "[DATA]\r\nHIT=3\r\n[Other]\r\nA=1\r\n",
     {{"DATA", "MHIT", "12"}},
     "[DATA]\r\nHIT=3\r\nMHIT=12\r\n[Other]\r\nA=1\r\n"},
    {"Utf16WithByteOrderMarkIsReadAndKept",
     Utf16("[DATA]\r\nHIT=3\r\n"),
     {{"DATA", "MHIT", "12"}},
     Utf16("[DATA]\r\nHIT=3\r\nMHIT=12\r\n")},
    {"Utf8ByteOrderMarkIsReadPastAndKept",
     "\xEF\xBB\xBF[DATA]\r\nHIT=3\r\n",
     {{"DATA", "MHIT", "12"}},
     "\xEF\xBB\xBF[DATA]\r\nHIT=3\r\nMHIT=12\r\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
class ProfileWrites : public ProfileFaults, public testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWrites, LeaveTheFileTheSystemReadsToo) {
    const WriteCase& c = GetParam();
    if (c.before) WriteBytes(ini(), *c.before);
    for (const ProfileWrite& w : c.writes) {
        ASSERT_TRUE(
            tobarin::WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), w.value->c_str(), iniName().c_str()));
    }
    EXPECT_EQ(ReadBytes(ini()), c.after);
    for (const ProfileWrite& w : c.writes) {
        EXPECT_EQ(Ours(w.section, w.key, ini()), *w.value) << w.key;
        EXPECT_EQ(win32test::realProfileString(w.section, w.key, "(none)", iniName()), *w.value) << w.key;
    }
    EXPECT_EQ(names(), std::set<std::string>{"tobarin.ini"}) << "nothing left beside the file";
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWrites, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Saves the system refuses, or the engine refuses as the system's own functions do: the old file
// (or folder) stays as it was and no new file is left beside it.
struct RefusedCase {
    const char* name;
    // Puts the fault in place; what it returns lives until the save is over.
    std::function<std::shared_ptr<void>(const ProfileFaults&, const fs::path& ini)> fault;
};

const std::string kRecord = "[DATA]\r\nHIT=3\r\nMHIT=12\r\n";

const std::vector<RefusedCase> kRefusedCases = {
    {"ReadOnlyAttribute",
     [](const ProfileFaults&, const fs::path& ini) {
         win32test::setReadOnly(ini.string(), true);
         return std::shared_ptr<void>();
     }},
    {"HeldOpenByAProgramThatSharesOnlyReading",
     [](const ProfileFaults&, const fs::path& ini) {
         return std::shared_ptr<void>(
             std::make_shared<win32test::HeldOpen>(ini.string(), win32test::HeldOpen::Sharing::ReadOnly));
     }},
    // Windows refuses the open for writing; Wine shows the file as read-only.
    {"AccessListDeniesWritingTheFile",
     [](const ProfileFaults&, const fs::path& ini) {
         EXPECT_TRUE(win32test::denyWriting(ini.string(), false));
         return std::shared_ptr<void>();
     }},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
class ProfileRefused : public ProfileFaults, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ProfileRefused, LeavesTheFileIntact) {
    WriteBytes(ini(), kRecord);
    {
        const auto fault = GetParam().fault(*this, ini());
        EXPECT_FALSE(tobarin::WriteProfileStrings({{"DATA", "HIT", "4"}, {"DATA", "MHIT", "13"}}, iniName().c_str()));
        EXPECT_FALSE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", iniName().c_str()));
        EXPECT_EQ(Ours("DATA", "HIT", ini()), "3") << "still read while refused";
    }
    EXPECT_EQ(ReadBytes(ini()), kRecord);
    EXPECT_EQ(names(), std::set<std::string>{"tobarin.ini"});
}

INSTANTIATE_TEST_SUITE_P(Faults, ProfileRefused, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFaults, AFolderNamedLikeTheFileIsNeitherReadNorReplaced) {
    fs::create_directory(ini());
    WriteBytes(ini() / "inside", "x");
    EXPECT_EQ(Ours("DATA", "HIT", ini()), "(none)");
    EXPECT_FALSE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", iniName().c_str()));
    EXPECT_TRUE(fs::is_directory(ini()));
    EXPECT_EQ(ReadBytes(ini() / "inside"), "x");
    EXPECT_EQ(names(), std::set<std::string>{"tobarin.ini"});
}

// A file opened by another program that shares everything (as the engine itself opens files) does
// not stop a save, and that program keeps reading the old file whole.
TEST_F(ProfileFaults, AFileHeldOpenWithFullSharingIsReplacedUnderTheReader) {
    WriteBytes(ini(), kRecord);
    const win32test::HeldOpen reader(iniName(), win32test::HeldOpen::Sharing::Everything);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_TRUE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", iniName().c_str()));
    EXPECT_EQ(ReadBytes(ini()), "[DATA]\r\nHIT=4\r\nMHIT=12\r\n");
    EXPECT_EQ(reader.text(), kRecord);
}

// An access list that denies the user new files in the folder: the engine refuses where the
// system refuses (Windows) and writes the whole file where the system lets it (Wine as root);
// never a torn file, never a leftover.
TEST_F(ProfileFaults, AFolderDenyingNewFilesRefusesWhereTheSystemDoes) {
    WriteBytes(ini(), kRecord);
    ASSERT_TRUE(win32test::denyWriting(folder_.string(), true));
    const bool systemAllows = win32test::systemLetsCreateIn(folder_.string());
    const bool saved = tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", iniName().c_str());
    EXPECT_EQ(saved, systemAllows);
    EXPECT_EQ(ReadBytes(ini()), saved ? "[DATA]\r\nHIT=4\r\nMHIT=12\r\n" : kRecord);
    EXPECT_EQ(names(), std::set<std::string>{"tobarin.ini"});
}

// A save killed after writing part of its new file, in a second run of this program started by
// the test: it ends on the spot, as a killed process does (no destructor removes the new file).
constexpr char kDieSaving[] = "TOBARIN_TEST_DIE_SAVING";
constexpr int kDiedSaving = 3;
[[maybe_unused]] const bool kThisRunDiesSaving = [] {
    const char* target = std::getenv(kDieSaving);
    if (target == nullptr) return false;
    tobarin::profile_files::Replacement save;
    if (save.create(target)) save.write("[DATA]\r\nHIT=", 12);
    std::_Exit(kDiedSaving);
}();

// The next save removes what the killed one left, and only files of that name pattern.
TEST_F(ProfileFaults, LeftoversOfAKilledSaveGoAtTheNextSave) {
    WriteBytes(ini(), kRecord);
    ASSERT_EQ(win32test::runSelfWith(kDieSaving, iniName()), kDiedSaving);
    ASSERT_EQ(names().size(), 2u) << "the killed save left its new file";
    WriteBytes(folder_ / "TOBARIN.INI.saving-zzzzzz", "");  // Windows names ignore case
    WriteBytes(folder_ / "tobarin.ini.saving-toolong", "kept");
    WriteBytes(folder_ / "other.ini.saving-abcdef", "kept");
    EXPECT_EQ(ReadBytes(ini()), kRecord);
    ASSERT_TRUE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "4", iniName().c_str()));
    EXPECT_EQ(names(), (std::set<std::string>{"tobarin.ini", "tobarin.ini.saving-toolong", "other.ini.saving-abcdef"}));
    EXPECT_EQ(Ours("DATA", "HIT", ini()), "4");
}

// The kit's side: where the record goes and how a save of the game lands.
class RecordPlace : public ProfileFaults {
protected:
    void SetUp() override {
        if (const char* appData = std::getenv("APPDATA")) savedAppData_ = appData;
        _putenv_s("APPDATA", (folder_ / "AppData").string().c_str());
        sim_.exePath = (folder_ / "game" / "tobarin.exe").string();
        fs::create_directory(folder_ / "game");
        tobarin::mod_RGN_Proc::ForgetIniNotices();
        tobarin::Runtime::start(sim_);
    }
    void TearDown() override {
        tobarin::Runtime::stop();
        _putenv_s("APPDATA", savedAppData_.c_str());
    }
    fs::path beside() const { return folder_ / "game" / "tobarin.ini"; }
    fs::path user() const { return folder_ / "AppData" / "tobarin" / "tobarin.ini"; }

    tobarin::SimBackend sim_;
    std::string savedAppData_;
};

struct PlaceCase {
    const char* name;
    // Makes the folder beside the program what the case needs; true when the record must go to
    // %APPDATA%\tobarin, false when it stays beside the program.
    std::function<bool(const fs::path& game, const fs::path& ini)> prepare;
};

const std::vector<PlaceCase> kPlaceCases = {
    {"WritableFolderKeepsItBeside", [](const fs::path&, const fs::path&) { return false; }},
    {"ReadOnlyFileBeside",
     [](const fs::path&, const fs::path& ini) {
         WriteBytes(ini, kRecord);
         win32test::setReadOnly(ini.string(), true);
         return true;
     }},
    {"FolderNamedLikeTheFileBeside",
     [](const fs::path&, const fs::path& ini) {
         fs::create_directory(ini);
         return true;
     }},
    {"ProgramFolderGone",
     [](const fs::path& game, const fs::path&) {
         fs::remove(game);
         return true;
     }},
    // Enforced on Windows; under Wine as root the folder stays writable and the record stays.
    {"AccessListDeniesWritingBeside",
     [](const fs::path& game, const fs::path&) {
         win32test::denyWriting(game.string(), true);
         return !win32test::systemLetsCreateIn(game.string());
     }},
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
class RecordPlaces : public RecordPlace, public testing::WithParamInterface<PlaceCase> {};

// A record that can be read beside the program but not written there goes on in %APPDATA%: the
// first save there starts from it.
TEST_P(RecordPlaces, TheRecordGoesWhereItCanBeWritten) {
    const bool toUser = GetParam().prepare(folder_ / "game", beside());
    const fs::path expected = toUser ? user() : beside();
    const bool recordBeside = fs::is_regular_file(beside());
    EXPECT_EQ(tobarin::mod_RGN_Proc::IniFilePath(), expected.string());
    EXPECT_EQ(tobarin::mod_RGN_Proc::ReadIniValue("DATA", "MHIT"), recordBeside ? "12" : "");
    tobarin::mod_RGN_Proc::WriteIniValue("DATA", "HIT", "5");
    EXPECT_EQ(sim_.messageBoxes.size(), 0u) << "the save is not reported as failed";
    EXPECT_EQ(Ours("DATA", "HIT", expected), "5");
    EXPECT_EQ(tobarin::mod_RGN_Proc::ReadIniValue("DATA", "HIT"), "5");
    EXPECT_EQ(tobarin::mod_RGN_Proc::ReadIniValue("DATA", "MHIT"), recordBeside ? "12" : "") << "carried over";
    if (toUser && recordBeside) {
        EXPECT_EQ(ReadBytes(beside()), kRecord) << "left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, RecordPlaces, testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A game installed under Program Files keeps its record in %APPDATA%\tobarin even where the folder
// beside it can be written (an administrator, Wine as root), and starts from a record left there.
TEST_F(RecordPlace, AnInstalledGameNeverWritesBesideItself) {
    const char* programFiles = std::getenv("ProgramFiles");
    const std::string savedProgramFiles = programFiles != nullptr ? programFiles : "";
    _putenv_s("ProgramFiles", folder_.string().c_str());
    WriteBytes(beside(), kRecord);
    const std::set<std::string> gameBefore = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_ / "game")) found.insert(entry.path().string());
        return found;
    }();
    EXPECT_EQ(tobarin::mod_RGN_Proc::IniFilePath(), user().string());
    tobarin::mod_RGN_Proc::WriteIniValue("DATA", "HIT", "5");
    _putenv_s("ProgramFiles", savedProgramFiles.c_str());
    EXPECT_EQ(ReadBytes(beside()), kRecord);
    std::set<std::string> gameAfter;
    for (const auto& entry : fs::directory_iterator(folder_ / "game")) gameAfter.insert(entry.path().string());
    EXPECT_EQ(gameAfter, gameBefore);
    EXPECT_EQ(Ours("DATA", "HIT", user()), "5");
    EXPECT_EQ(Ours("DATA", "MHIT", user()), "12");
    EXPECT_EQ(sim_.messageBoxes.size(), 0u);
}

// Working out the place and reading the record write nothing: no probe file beside the program,
// no folder in %APPDATA%.
TEST_F(RecordPlace, StartUpWritesNothing) {
    WriteBytes(beside(), kRecord);
    win32test::setReadOnly(beside().string(), true);
    const auto listing = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) found.insert(entry.path().string());
        return found;
    };
    const std::set<std::string> before = listing();
    EXPECT_EQ(tobarin::mod_RGN_Proc::IniFilePath(), user().string());
    EXPECT_EQ(tobarin::mod_RGN_Proc::ReadIniValue("DATA", "HIT"), "3");
    EXPECT_EQ(listing(), before);
    EXPECT_FALSE(fs::exists(folder_ / "AppData"));
}

// The game's save of HIT and MHIT: nothing reaches the file until the batch is committed, then one
// new file with both takes the old one's place; a reader of the old file sees it whole.
TEST_F(RecordPlace, OneSaveIsOneReplaceWithBothKeys) {
    WriteBytes(beside(), kRecord);
    const std::uint64_t before = win32test::fileIdentity(beside().string());
    const win32test::HeldOpen reader(beside().string(), win32test::HeldOpen::Sharing::Everything);
    {
        tobarin::mod_RGN_Proc::IniWriteBatch save;
        tobarin::mod_RGN_Proc::WriteIniValue("DATA", "HIT", "4");
        tobarin::mod_RGN_Proc::WriteIniValue("DATA", "MHIT", "13");
        EXPECT_EQ(ReadBytes(beside()), kRecord);
        EXPECT_EQ(win32test::fileIdentity(beside().string()), before);
        save.commit();
    }
    EXPECT_EQ(ReadBytes(beside()), "[DATA]\r\nHIT=4\r\nMHIT=13\r\n");
    EXPECT_NE(win32test::fileIdentity(beside().string()), before) << "replaced, not rewritten in place";
    EXPECT_EQ(reader.text(), kRecord);
    EXPECT_EQ(sim_.messageBoxes.size(), 0u);
}

}  // namespace
