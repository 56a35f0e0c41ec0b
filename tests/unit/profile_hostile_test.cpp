// The settings engine against files that hide or misplace a record, or that another user planted:
// a UTF-8 byte-order mark, a file whose owner is not the running user, links in folders anyone may
// write, and things at the file's path that are no files at all.
#include "platform/profile/Profile.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tobarin::GetPrivateProfileStringA;
using tobarin::WriteProfileStrings;
using tobarin::test_support::ReadBytes;
using tobarin::test_support::TempFolder;
using tobarin::test_support::WriteBytes;

namespace {

using namespace std::string_literals;

std::string Read(const fs::path& file, const char* key) {
    char buffer[512];
    const std::uint32_t n = GetPrivateProfileStringA("DATA", key, "dflt", buffer, sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

bool SaveRecord(const fs::path& file) {
    return WriteProfileStrings({{"DATA", "HIT", "4"}, {"DATA", "MHIT", "10"}}, file.c_str());
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

uid_t UidOf(const char* name) {
    const passwd* user = ::getpwnam(name);
    return user != nullptr ? user->pw_uid : 65534;
}
gid_t GidOf(const char* name) {
    const group* found = ::getgrnam(name);
    return found != nullptr ? found->gr_gid : 65534;
}

// ---- A UTF-8 byte-order mark, as "UTF-8 with BOM" editors write it

const std::string kMark = "\xEF\xBB\xBF";

struct MarkCase {
    const char* name;
    std::string before;
    std::string hit;   // HIT as read before the save
    std::string best;  // MHIT as read before the save
    std::string after;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

const std::vector<MarkCase> kMarkCases = {
    {"record_read_and_replaced_in_place", kMark + "[DATA]\r\nHIT=5\r\nMHIT=9\r\n", "5", "9",
     kMark + "[DATA]\r\nHIT=4\r\nMHIT=10\r\n"},
    {"lf_lines_and_other_sections_kept", kMark + "[DATA]\nHIT=5\nMHIT=9\n[Z]\na=1\n", "5", "9",
     kMark + "[DATA]\nHIT=4\nMHIT=10\n[Z]\na=1\n"},
    {"comment_first", kMark + "; record\r\n[DATA]\r\nMHIT=9\r\n", "dflt", "9",
     kMark + "; record\r\n[DATA]\r\nMHIT=10\r\nHIT=4\r\n"},
    {"mark_alone", kMark, "dflt", "dflt", kMark + "[DATA]\r\nHIT=4\r\nMHIT=10\r\n"},
    {"mark_then_other_section", kMark + "[Z]\na=1\n", "dflt", "dflt", kMark + "[Z]\na=1\n[DATA]\nHIT=4\nMHIT=10\n"},
    {"half_a_mark_is_text", "\xEF\xBB[DATA]\nHIT=5\n", "dflt", "dflt",
     "\xEF\xBB[DATA]\nHIT=5\n[DATA]\nHIT=4\nMHIT=10\n"},
};

class ProfileMark : public testing::TestWithParam<MarkCase> {
protected:
    fs::path File() const { return dir_.path() / "tobarin.ini"; }
    TempFolder dir_{"profile_hostile_test."};
};

TEST_P(ProfileMark, IsReadPastAndKept) {
    const MarkCase& c = GetParam();
    WriteBytes(File(), c.before);
    EXPECT_EQ(Read(File(), "HIT"), c.hit);
    EXPECT_EQ(Read(File(), "MHIT"), c.best);
    tobarin::ProfileReadPass pass;
    char buffer[64];
    const std::uint32_t n = pass.read("DATA", "MHIT", "dflt", buffer, sizeof buffer, File().c_str());
    EXPECT_EQ(std::string(buffer, n), c.best) << "a read pass";
    ASSERT_TRUE(SaveRecord(File()));
    EXPECT_EQ(ReadBytes(File()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileMark, testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file of another owner, replaced by root (the game started once with sudo)

struct OwnerCase {
    const char* name;
    const char* owner;
    const char* group;
    mode_t mode;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

const std::vector<OwnerCase> kOwnerCases = {
    {"players_private_file", "nobody", "nogroup", 0600},
    {"shared_with_a_group", "nobody", "daemon", 0660},
    {"owned_by_root_group_of_player", "root", "nogroup", 0640},
};

class ProfileOwner : public testing::TestWithParam<OwnerCase> {
protected:
    fs::path File() const { return dir_.path() / "tobarin.ini"; }
    TempFolder dir_{"profile_hostile_test."};
};

TEST_P(ProfileOwner, StaysWithTheReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    const OwnerCase& c = GetParam();
    WriteBytes(File(), "[DATA]\r\nHIT=3\r\nMHIT=9\r\n");
    ASSERT_EQ(::chown(File().c_str(), UidOf(c.owner), GidOf(c.group)), 0);
    ASSERT_EQ(::chmod(File().c_str(), c.mode), 0);
    ASSERT_TRUE(SaveRecord(File()));
    struct stat st {};
    ASSERT_EQ(::lstat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, UidOf(c.owner));
    EXPECT_EQ(st.st_gid, GidOf(c.group));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadBytes(File()), "[DATA]\r\nHIT=4\r\nMHIT=10\r\n");
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"tobarin.ini"});
}

INSTANTIATE_TEST_SUITE_P(Owners, ProfileOwner, testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Links in a folder anyone may write (sticky, as /tmp): the kernel's protected_symlinks rule

struct LinkCase {
    const char* name;
    const char* folderOwner;  // of the sticky, world-writable folder
    const char* linkOwner;    // who planted tobarin.ini as a link
    bool targetExists;        // a root-only file, or a dangling link naming a new one
    bool followed;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LinkCase> kLinkCases = {
    {"planted_by_another_user_to_a_root_file", "nobody", "daemon", true, false},
    {"planted_by_another_user_dangling", "nobody", "daemon", false, false},
    {"planted_by_the_folders_owner", "daemon", "daemon", true, true},
    {"made_by_the_running_user", "nobody", "root", true, true},
};

class ProfileStickyLink : public testing::TestWithParam<LinkCase> {
protected:
    TempFolder dir_{"profile_hostile_test."};
};

TEST_P(ProfileStickyLink, IsFollowedOnlyWhereTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link of another user";
    const LinkCase& c = GetParam();
    const fs::path sticky = dir_.path() / "shared";
    const fs::path secret = dir_.path() / "secret";
    ASSERT_TRUE(fs::create_directory(sticky));
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chown(sticky.c_str(), UidOf(c.folderOwner), GidOf("nogroup")), 0);
    const std::string secretText = "root only\n";
    if (c.targetExists) {
        WriteBytes(secret, secretText);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    }
    const fs::path link = sticky / "tobarin.ini";
    fs::create_symlink(secret, link);
    ASSERT_EQ(::lchown(link.c_str(), UidOf(c.linkOwner), GidOf("nogroup")), 0);

    EXPECT_EQ(Read(link, "HIT"), "dflt");
    EXPECT_EQ(SaveRecord(link), c.followed);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    if (c.followed) {
        EXPECT_EQ(ReadBytes(secret), secretText + "[DATA]\nHIT=4\nMHIT=10\n");
    } else {
        EXPECT_EQ(ReadBytes(secret), c.targetExists ? std::optional(secretText) : std::nullopt);
        EXPECT_EQ(Read(link, "HIT"), "dflt");
    }
    EXPECT_EQ(Entries(sticky), std::vector<std::string>{"tobarin.ini"});
}

INSTANTIATE_TEST_SUITE_P(Links, ProfileStickyLink, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Things that are no file: never opened, neither for reading nor for writing

// Counts the opens of one path's inode by anyone while it lives.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& path) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return watch_ >= 0; }
    int opens() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & (IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE)) != 0) ++opens_;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens_;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
    int opens_ = 0;
};

// A terminal of the test's own, so that no other program opens the device meanwhile.
class OwnTerminal {
public:
    OwnTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) path_ = ::ptsname(master_);
    }
    ~OwnTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    std::string path_;
};

struct NoFileCase {
    const char* name;
    // Puts the thing at or behind dir/tobarin.ini; returns the path whose opens are counted.
    std::function<fs::path(const fs::path& dir, const OwnTerminal& terminal)> arrange;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

const std::vector<NoFileCase> kNoFileCases = {
    {"fifo_in_place_of_the_file",
     [](const fs::path& dir, const OwnTerminal&) {
         const fs::path fifo = dir / "tobarin.ini";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
         return fifo;
     }},
    {"link_to_a_fifo",
     [](const fs::path& dir, const OwnTerminal&) {
         const fs::path fifo = dir / "pipe";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
         fs::create_symlink(fifo, dir / "tobarin.ini");
         return fifo;
     }},
    {"link_to_a_terminal_device",
     [](const fs::path& dir, const OwnTerminal& terminal) {
         fs::create_symlink(terminal.path(), dir / "tobarin.ini");
         return fs::path(terminal.path());
     }},
};

class ProfileNoFile : public testing::TestWithParam<NoFileCase> {
protected:
    TempFolder dir_{"profile_hostile_test."};
};

TEST_P(ProfileNoFile, IsNeverOpened) {
    const OwnTerminal terminal;
    ASSERT_FALSE(terminal.path().empty());
    const fs::path watched = GetParam().arrange(dir_.path(), terminal);
    OpenWatch watch(watched);
    ASSERT_TRUE(watch.watching());
    const fs::path file = dir_.path() / "tobarin.ini";

    EXPECT_EQ(Read(file, "HIT"), "dflt");
    tobarin::ProfileReadPass pass;
    char buffer[16];
    pass.read("DATA", "HIT", "", buffer, sizeof buffer, file.c_str());
    EXPECT_FALSE(SaveRecord(file));
    EXPECT_FALSE(tobarin::WritePrivateProfileStringA("DATA", "HIT", "1", file.c_str()));
    EXPECT_EQ(watch.opens(), 0) << "opened";
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced by a file";
}

INSTANTIATE_TEST_SUITE_P(Things, ProfileNoFile, testing::ValuesIn(kNoFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
