// Where the kit keeps the record, as a player meets it over several runs: a record that can be
// read beside the executable but not written there moves to the player's folder with its values,
// an installed game never writes beside its executable (root included), and start-up writes
// nothing anywhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "AsOrdinaryUser.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

namespace fs = std::filesystem;
using mod_RGN_UserFunction::ReadIniValue;
using mod_RGN_UserFunction::WriteIniValue;

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::optional<std::string> Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ReadOnlyFolder(const fs::path& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec); }

// Every entry under a folder with what could tell a write: its kind, size, mode and times.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    const auto note = [&](const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        entries[path.string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                                 std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    };
    note(root);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        note(it->path());
    }
    return entries;
}

class RecordPlace : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tobarin-place-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directory(game());
        sim.exePath = (game() / "tobarin").string();
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedXdg = xdg;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        sim.answerMessageBox = [](const MessageBoxCall&) { return vbOK; };
        StartRun();
    }
    void TearDown() override {
        Runtime::stop();
        if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
            if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // A new run of the game: nothing is kept from the last one.
    void StartRun() {
        if (running) Runtime::stop();
        mod_RGN_Proc::ForgetIniNotices();
        Runtime::start(sim);
        running = true;
    }
    // The start-up's reads, then one attempt's save.
    std::pair<std::string, std::string> StartUp() {
        mod_RGN_Proc::IniReadBatch batch;
        return {ReadIniValue("DATA", "HIT"), ReadIniValue("DATA", "MHIT")};
    }
    void Save(const std::string& hit, const std::optional<std::string>& best) {
        mod_RGN_Proc::IniWriteBatch batch;
        WriteIniValue("DATA", "HIT", hit);
        if (best) WriteIniValue("DATA", "MHIT", *best);
        batch.commit();
    }

    fs::path game() const { return dir / "game"; }
    fs::path beside() const { return game() / "tobarin.ini"; }
    fs::path user() const { return dir / "config" / "tobarin" / "tobarin.ini"; }

    fs::path dir;
    SimBackend sim;
    std::optional<std::string> savedXdg;
    bool running = false;
};

// ---- A record beside the executable that can be read but not written

struct CarryCase {
    const char* name;
    bool asOrdinaryUser;
    std::function<void(const fs::path& game, const fs::path& beside)> arrange;  // after the record is written
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CarryCase> kCarryCases = {
    {"read_only_record", true,
     [](const fs::path&, const fs::path& beside) { fs::permissions(beside, fs::perms::owner_read); }},
    {"unwritable_folder", true, [](const fs::path& game, const fs::path&) { ReadOnlyFolder(game); }},
    {"user_folder_already_there", true,
     [](const fs::path& game, const fs::path&) {
         fs::create_directories(game.parent_path() / "config" / "tobarin");
         ReadOnlyFolder(game);
     }},
};

class RecordCarriedOver : public RecordPlace, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(RecordCarriedOver, ToThePlayersFolderOnceAndStaysThere) {
    if (GetParam().asOrdinaryUser && !test_support::RunAsOrdinaryUser()) return;
    const std::string record = "[DATA]\r\nHIT=4\r\nMHIT=9\r\n";
    Write(beside(), record);
    GetParam().arrange(game(), beside());

    // The first run starts from the record beside the executable and saves into the player's folder.
    EXPECT_EQ(StartUp(), std::make_pair(std::string("4"), std::string("9")));
    EXPECT_EQ(mod_RGN_Proc::IniFilePath(), user().string());
    Save("5", std::nullopt);
    EXPECT_EQ(Text(user()), "[DATA]\r\nHIT=5\r\nMHIT=9\r\n");
    EXPECT_TRUE(sim.messageBoxes.empty()) << "the save is not reported as failed";

    // From then on the record is the one in the player's folder.
    StartRun();
    EXPECT_EQ(StartUp(), std::make_pair(std::string("5"), std::string("9")));
    Save("0", std::nullopt);
    StartRun();
    EXPECT_EQ(StartUp(), std::make_pair(std::string("0"), std::string("9")));
    EXPECT_EQ(Text(beside()), record) << "the record beside the executable is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Folders, RecordCarriedOver, ::testing::ValuesIn(kCarryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An installed game: the executable under a system prefix

struct InstalledCase {
    const char* name;
    const char* folder;  // the executable's folder, which root may write
};
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }

const std::vector<InstalledCase> kInstalledCases = {
    {"usr_bin", "/usr/bin"},
    {"usr_local_bin", "/usr/local/bin"},
    {"usr_games", "/usr/games"},
    {"opt", "/opt"},
};

class InstalledGame : public RecordPlace, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledGame, NeverWritesBesideItsExecutable) {
    if (!fs::is_directory(GetParam().folder)) GTEST_SKIP() << GetParam().folder << " is missing here";
    // A name of this run's own, so that nothing real is touched whatever happens.
    std::random_device seed;
    const std::string name = "tobarin-place-test-" + std::to_string(seed() % 1000000000);
    sim.exePath = (fs::path(GetParam().folder) / name).string();
    const fs::path besideIni = fs::path(GetParam().folder) / (name + ".ini");
    const fs::path userIni = dir / "config" / "tobarin" / (name + ".ini");

    EXPECT_EQ(StartUp(), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(mod_RGN_Proc::IniFilePath(), userIni.string());
    Save("1", "1");
    const bool besideWritten = fs::exists(fs::symlink_status(besideIni));
    std::error_code ec;
    fs::remove(besideIni, ec);
    EXPECT_FALSE(besideWritten) << besideIni;
    EXPECT_EQ(Text(userIni), "[DATA]\r\nHIT=1\r\nMHIT=1\r\n");
    EXPECT_TRUE(sim.messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstalledGame, ::testing::ValuesIn(kInstalledCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Start-up writes nothing, and a save cleans up after interrupted ones

struct QuietCase {
    const char* name;
    bool asOrdinaryUser;
    std::function<void(const fs::path& dir)> arrange;  // the executable is dir/game/tobarin
};
void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

const std::vector<QuietCase> kQuietCases = {
    {"no_record_yet", false, nullptr},
    {"record_beside", false, [](const fs::path& dir) { Write(dir / "game" / "tobarin.ini", "[DATA]\r\nHIT=2\r\n"); }},
    {"read_only_record_beside", true,
     [](const fs::path& dir) {
         Write(dir / "game" / "tobarin.ini", "[DATA]\r\nHIT=2\r\n");
         fs::permissions(dir / "game" / "tobarin.ini", fs::perms::owner_read);
     }},
    {"unwritable_folder", true, [](const fs::path& dir) { ReadOnlyFolder(dir / "game"); }},
    {"record_in_the_players_folder", true,
     [](const fs::path& dir) {
         fs::create_directories(dir / "config" / "tobarin");
         Write(dir / "config" / "tobarin" / "tobarin.ini", "[DATA]\r\nHIT=2\r\n");
         ReadOnlyFolder(dir / "game");
     }},
};

class QuietStartUp : public RecordPlace, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietStartUp, WritesNothing) {
    if (GetParam().asOrdinaryUser && !test_support::RunAsOrdinaryUser()) return;
    if (GetParam().arrange) GetParam().arrange(dir);
    const auto before = Snapshot(dir);
    StartUp();
    mod_RGN_Proc::IniFilePath();
    ReadIniValue("DATA", "HIT");
    EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, QuietStartUp, ::testing::ValuesIn(kQuietCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that killed saves and start-ups of older versions left, beside the executable and in the
// player's folder, go at the next save; nothing else does.
TEST_F(RecordPlace, ASaveRemovesTheLeftoversOfItsKind) {
    if (!test_support::RunAsOrdinaryUser()) return;
    fs::create_directories(user().parent_path());
    Write(beside(), "[DATA]\r\nHIT=2\r\n");
    fs::permissions(beside(), fs::perms::owner_read);
    for (const fs::path& folder : {game(), user().parent_path()}) {
        for (const char* name : {"tobarin.ini.saving-Ab3xYz", "tobarin.ini.saving-q0Q0q0", "tobarin.ini.kept"}) {
            Write(folder / name, "x");
        }
    }
    Save("3", "3");
    const auto names = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names(game()), (std::set<std::string>{"tobarin.ini", "tobarin.ini.kept"}));
    EXPECT_EQ(names(user().parent_path()), (std::set<std::string>{"tobarin.ini", "tobarin.ini.kept"}));
    EXPECT_EQ(Text(user()), "[DATA]\r\nHIT=3\r\nMHIT=3\r\n");
}

}  // namespace
}  // namespace tobarin
