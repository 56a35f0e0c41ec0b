// The settings-file functions against files given byte for byte: what reads back, what a write
// leaves in the file, and which writes are refused.
#include "platform/profile/Profile.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AsOrdinaryUser.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using tobarin::GetPrivateProfileStringA;
using tobarin::ProfileWrite;
using tobarin::WritePrivateProfileStringA;
using tobarin::WriteProfileStrings;
using tobarin::test_support::ReadBytes;
using tobarin::test_support::RunAsOrdinaryUser;
using tobarin::test_support::TempFolder;
using tobarin::test_support::WriteBytes;

namespace {

using namespace std::string_literals;

// Sorted, because directory iteration has no fixed order and callers compare the result with
// written-out lists. Subfolders count as entries, but their contents do not.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What GetPrivateProfileStringA hands back, checked against the buffer contract.
std::string Read(const fs::path& file, const char* section, const char* key, std::uint32_t size = 511,
                 const char* defaultValue = "dflt") {
    // One byte more than the size passed on: with size 511 the buffer has 512 bytes, and the '#'
    // at index 511 must survive the call.
    std::vector<char> buffer(size + 1, '#');
    const std::uint32_t n = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, file.c_str());
    // The returned count leaves out the closing NUL, so it has to stay below size. That makes this
    // helper unfit for size 0, which DefaultStandsInForMissingValues tests with direct calls.
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[size], '#') << "wrote past the given size";
    return std::string(buffer.data(), n);
}

// The same through a ProfileReadPass.
std::string Read(tobarin::ProfileReadPass& pass, const fs::path& file, const char* section, const char* key,
                 std::uint32_t size = 511) {
    // The caller owns the pass, so several calls with the same one can be answered from the copy
    // it took earlier. The default is fixed to "dflt" here, which callers read as "not found".
    std::vector<char> buffer(size + 1, '#');
    const std::uint32_t n = pass.read(section, key, "dflt", buffer.data(), size, file.c_str());
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[size], '#') << "wrote past the given size";
    return std::string(buffer.data(), n);
}

// GoogleTest builds a new fixture object for each test, so each starts with its own dir_. File()
// only forms the path; nothing exists there until a test writes it.
class ProfileTest : public testing::Test {
protected:
    fs::path File() const { return dir_.path() / "tobarin.ini"; }
    TempFolder dir_{"profile_test."};
};

// The file text is a std::string so that contents with NUL bytes keep their full length. Section
// and key stay plain pointers so that a case can pass null.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// An expected "dflt" means the key was not found, while "" means it was found with an empty value.
// Only the first section of a given name counts: with "[DATA] MHIT=1 [DATA] HIT=4" a read of HIT
// stops at the end of the first DATA and gives "dflt". Blanks are trimmed before the quotes go, so
// HIT = "3" followed by a blank reads as 3, while blanks inside the quotes are kept.
const std::vector<ReadCase> kReadCases = {
    {"windows_file_first_key", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", "DATA", "HIT", "3"},
    {"windows_file_second_key", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", "DATA", "MHIT", "7"},
    {"lf_line_ends", "[DATA]\nHIT=3\nMHIT=-12\n", "DATA", "MHIT", "-12"},
    {"no_final_line_end", "[DATA]\r\nHIT=3", "DATA", "HIT", "3"},
    {"file_names_in_other_case", "[data]\r\nhIt=3\r\n", "DATA", "HIT", "3"},
    {"asked_names_in_other_case", "[DATA]\r\nHIT=3\r\n", "Data", "hit", "3"},
    {"blanks_around_names_and_value", " \t[ \tDATA\t ] \r\n \tHIT \t= \t3 \t\r\n", "DATA", "HIT", "3"},
    {"blanks_around_asked_names", "[DATA]\r\nHIT=3\r\n", " DATA\t", "\tHIT ", "3"},
    {"blank_inside_name_counts", "[DA TA]\nHIT=3\n", "DATA", "HIT", "dflt"},
    {"longer_and_shorter_names_differ", "[DATAX]\nHIT=1\n[DAT]\nHIT=2\n[DATA]\nHITS=3\nHI=4\nHIT=5\n", "DATA", "HIT",
     "5"},
    {"comments_are_not_keys", ";[DATA]\n[DATA]\n;HIT=9\n  ; HIT=8\nHIT=3\n", "DATA", "HIT", "3"},
    {"keys_of_other_sections_ignored", "[OTHER]\nHIT=1\n[DATA]\nMHIT=2\nHIT=3\n[MORE]\nHIT=4\n", "DATA", "HIT", "3"},
    {"key_only_in_other_section", "HIT=0\n[OTHER]\nHIT=1\n[DATA]\nMHIT=2\n", "DATA", "HIT", "dflt"},
    {"first_of_duplicate_keys", "[DATA]\nHIT=3\nhit=4\n", "DATA", "HIT", "3"},
    {"first_of_duplicate_sections", "[DATA]\nHIT=3\n[data]\nHIT=4\n", "DATA", "HIT", "3"},
    {"later_duplicate_section_ignored", "[DATA]\nMHIT=1\n[DATA]\nHIT=4\n", "DATA", "HIT", "dflt"},
    {"quotes_removed_blanks_kept", "[DATA]\nHIT=\"  3 \"\n", "DATA", "HIT", "  3 "},
    {"quotes_after_trimming", "[DATA]\nHIT = \"3\" \r\n", "DATA", "HIT", "3"},
    {"empty_quotes", "[DATA]\nHIT=\"\"\n", "DATA", "HIT", ""},
    {"opening_quote_only", "[DATA]\nHIT=\"3\n", "DATA", "HIT", "\"3"},
    {"closing_quote_only", "[DATA]\nHIT=3\"\n", "DATA", "HIT", "3\""},
    {"lone_quote", "[DATA]\nHIT=\"\n", "DATA", "HIT", "\""},
    {"only_outer_quotes_removed", "[DATA]\nHIT=\"a\"b\"\n", "DATA", "HIT", "a\"b"},
    {"empty_value_is_not_missing", "[DATA]\r\nHIT=\r\n", "DATA", "HIT", ""},
    {"value_keeps_equals_signs", "[DATA]\nHIT=a=b\n", "DATA", "HIT", "a=b"},
    {"stray_carriage_returns_trimmed", "[DATA]\nHIT=3\r\r\n", "DATA", "HIT", "3"},
    {"lines_without_equals_are_text", "[DATA]\nHIT\nHIT 3\n[DATA\nHIT=5\n", "DATA", "HIT", "5"},
    {"text_after_header", "[DATA] ; the record\r\nHIT=3\r\n", "DATA", "HIT", "3"},
    {"binary_junk_before_section", "\x00\xff[\x01=\x02\n\n\r\r\n[\x00]\n=\n[DATA]\nHIT=3\n"s, "DATA", "HIT", "3"},
    {"missing_key", "[DATA]\r\nMHIT=7\r\n", "DATA", "HIT", "dflt"},
    {"missing_section", "[OTHER]\r\nHIT=7\r\n", "DATA", "HIT", "dflt"},
    {"empty_file", "", "DATA", "HIT", "dflt"},
    {"null_section", "[DATA]\r\nHIT=3\r\n", nullptr, "HIT", "dflt"},
    {"null_key", "[DATA]\r\nHIT=3\r\n", "DATA", nullptr, "dflt"},
};

// Joining the fixture with WithParamInterface gives each row of the table its own folder, so no
// case sees the file of another.
class ProfileReadTest : public ProfileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, ReadsValue) {
    // Written as exact bytes, because the cases depend on which line ends, NULs and missing final
    // line ends the file holds.
    WriteBytes(File(), GetParam().file);
    EXPECT_EQ(Read(File(), GetParam().section, GetParam().key), GetParam().expected);
}

// A pass answers from its copy of the section what the file itself answers, whichever key of the
// section it copied for.
TEST_P(ProfileReadTest, ReadsTheSameInAPass) {
    WriteBytes(File(), GetParam().file);
    // The copy is taken once for the wanted key itself, once for MHIT, which only some of the
    // files hold, and once for "other", which none of them has as a key. A copy made while looking
    // for an absent key must still serve the key that is there.
    for (const char* first : {GetParam().key, "MHIT", "other"}) {
        // A new pass for each first key; a shared one would keep the copy made in the first round
        // and the later rounds would prove nothing.
        tobarin::ProfileReadPass pass;
        // The result is dropped because this read is only there to make the pass take its copy.
        Read(pass, File(), GetParam().section, first);
        EXPECT_EQ(Read(pass, File(), GetParam().section, GetParam().key), GetParam().expected) << "after " << first;
    }
}

// The last argument turns the case name into part of the test name, so names in the table must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ProfileReadTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The size counts the closing NUL, so at most size - 1 bytes of the value come back.
struct SizeCase {
    const char* name;
    std::string stored;  // the text after "HIT="
    std::uint32_t size;
    std::string expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Quotes are dealt with before the value is cut. The stored "ab" in quotes with size 3 gives ab
// plus the NUL, and with size 2 gives only a. An opening quote without a partner is part of the
// value and takes up room: with size 511 the result is the quote and 509 x, 510 bytes in all.
const std::vector<SizeCase> kSizeCases = {
    {"cut_to_510_bytes", std::string(600, 'x'), 511, std::string(510, 'x')},
    {"exactly_510_bytes", std::string(510, 'x'), 511, std::string(510, 'x')},
    {"room_for_nul_only", "34", 1, ""},
    {"room_for_one_byte", "34", 2, "3"},
    {"quoted_value_cut", '"' + std::string(600, 'x') + '"', 511, std::string(510, 'x')},
    {"quoted_value_fits", "\"ab\"", 3, "ab"},
    {"quoted_value_cut_before_quote", "\"ab\"", 2, "a"},
    {"unclosed_quote_kept_when_cut", '"' + std::string(600, 'x'), 511, '"' + std::string(509, 'x')},
    {"trailing_blanks_after_long_value", std::string(600, 'x') + " \t ", 1000, std::string(600, 'x')},
    {"value_longer_than_a_read_chunk", std::string(200000, 'v'), 300000, std::string(200000, 'v')},
};

class ProfileSizeTest : public ProfileTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ProfileSizeTest, CutsValueToBuffer) {
    // MHIT stands after the value under test, so finding it means getting past the whole long
    // line, up to 200000 bytes in the longest case.
    WriteBytes(File(), "[DATA]\r\nHIT=" + GetParam().stored + "\r\nMHIT=1\r\n");
    EXPECT_EQ(Read(File(), "DATA", "HIT", GetParam().size), GetParam().expected);
    // A section too long to copy is read from the file by a pass.
    tobarin::ProfileReadPass pass;
    // Asking for MHIT first makes the pass settle how it treats this section before HIT is read.
    // Short sections and overlong ones must then give the same answer as the direct read above.
    EXPECT_EQ(Read(pass, File(), "DATA", "MHIT"), "1");
    EXPECT_EQ(Read(pass, File(), "DATA", "HIT", GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No file exists for the first three reads, so what comes back is the default itself: null counts
// as empty, trailing blanks are dropped, and size 4 cuts "default" to "def" plus the NUL.
TEST_F(ProfileTest, DefaultStandsInForMissingValues) {
    EXPECT_EQ(Read(File(), "DATA", "HIT", 511, nullptr), "");
    EXPECT_EQ(Read(File(), "DATA", "HIT", 511, "dflt \t "), "dflt");
    EXPECT_EQ(Read(File(), "DATA", "HIT", 4, "default"), "def");
    // A folder at the path cannot be read as a file, and the caller gets the default just as for a
    // missing file.
    fs::create_directory(File());
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "dflt");

    // With size 0 there is no room even for the NUL, so the single byte must stay as it was. A
    // null buffer likewise gives 0, whatever size is claimed.
    char untouched = '#';
    EXPECT_EQ(GetPrivateProfileStringA("DATA", "HIT", "dflt", &untouched, 0, File().c_str()), 0u);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(GetPrivateProfileStringA("DATA", "HIT", "dflt", nullptr, 511, File().c_str()), 0u);
}

// In before and after, nullopt means that there is no file, which differs from an empty string, an
// existing file of zero bytes.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    const char* key;
    const char* value;  // null removes the key
    std::optional<std::string> after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// A replacement keeps the key's spelling and the blanks around '=', but drops what followed the
// old value: "HIT = 3 " becomes "HIT = 4". A new key goes after the last non-blank line of the
// first matching section, ahead of the blank lines that part it from the next one. Added lines
// take the style of the file's first line end, or CRLF when there is none, so "junk" becomes
// "junk\r\n[DATA]\r\nHIT=4\r\n".
const std::vector<WriteCase> kWriteCases = {
    {"creates_file", std::nullopt, "DATA", "HIT", "1", "[DATA]\r\nHIT=1\r\n"},
    {"fills_empty_file", "", "DATA", "HIT", "1", "[DATA]\r\nHIT=1\r\n"},
    {"replaces_value_keeping_other_lines",
     "; streak\r\n[OTHER]\r\nHIT=9\r\n[DATA]\r\nMHIT=7\r\nHIT = 3 \r\nX\r\n\r\n[Z]\r\n", "DATA", "HIT", "4",
     "; streak\r\n[OTHER]\r\nHIT=9\r\n[DATA]\r\nMHIT=7\r\nHIT = 4\r\nX\r\n\r\n[Z]\r\n"},
    {"replaces_in_lf_file", "[DATA]\nHIT=3\nMHIT=7\n", "DATA", "MHIT", "12", "[DATA]\nHIT=3\nMHIT=12\n"},
    {"replaces_keeping_file_spelling", "[data]\nhit=3\n", "DATA", "HIT", "4", "[data]\nhit=4\n"},
    {"replaces_first_duplicate_only", "[DATA]\nHIT=3\nHIT=5\n[DATA]\nHIT=6\n", "DATA", "HIT", "4",
     "[DATA]\nHIT=4\nHIT=5\n[DATA]\nHIT=6\n"},
    {"replaces_quoted_value", "[DATA]\nHIT=\"3\"\n", "DATA", "HIT", "4", "[DATA]\nHIT=4\n"},
    {"replaces_longer_value", "[DATA]\nHIT=123456\nMHIT=1\n", "DATA", "HIT", "7", "[DATA]\nHIT=7\nMHIT=1\n"},
    {"replaces_on_unterminated_last_line", "[DATA]\nHIT=3", "DATA", "HIT", "4", "[DATA]\nHIT=4"},
    {"adds_key_before_blank_lines", "[DATA]\nMHIT=7\n\n  \n[Z]\na=1\n", "DATA", "HIT", "4",
     "[DATA]\nMHIT=7\nHIT=4\n\n  \n[Z]\na=1\n"},
    {"adds_key_after_comment", "[DATA]\r\n;c\r\n\r\n", "DATA", "HIT", "4", "[DATA]\r\n;c\r\nHIT=4\r\n\r\n"},
    {"adds_key_under_bare_header", "[DATA]\r\n[Z]\r\n", "DATA", "HIT", "4", "[DATA]\r\nHIT=4\r\n[Z]\r\n"},
    {"adds_key_after_unterminated_line", "[DATA]\nMHIT=7", "DATA", "HIT", "4", "[DATA]\nMHIT=7\nHIT=4\n"},
    {"adds_key_after_unterminated_header", "[DATA]", "DATA", "HIT", "4", "[DATA]\r\nHIT=4\r\n"},
    {"adds_key_to_first_duplicate_section", "[DATA]\nMHIT=1\n[DATA]\nHIT=3\n", "DATA", "HIT", "4",
     "[DATA]\nMHIT=1\nHIT=4\n[DATA]\nHIT=3\n"},
    {"adds_section_to_crlf_file", "[Z]\r\na=1\r\n", "DATA", "HIT", "4", "[Z]\r\na=1\r\n[DATA]\r\nHIT=4\r\n"},
    {"adds_section_to_unterminated_lf_file", "[Z]\na=1", "DATA", "HIT", "4", "[Z]\na=1\n[DATA]\nHIT=4\n"},
    {"adds_section_to_single_line", "junk", "DATA", "HIT", "4", "junk\r\n[DATA]\r\nHIT=4\r\n"},
    {"first_line_end_sets_style", "[Z]\r\na=1\n", "DATA", "HIT", "4", "[Z]\r\na=1\n[DATA]\r\nHIT=4\r\n"},
    {"keeps_binary_bytes", "\x00\xff junk\n[DATA]\nHIT=3\n\x01\x00=\x02\n"s, "DATA", "HIT", "4",
     "\x00\xff junk\n[DATA]\nHIT=4\n\x01\x00=\x02\n"s},
    {"writes_trimmed_names", std::nullopt, " DATA\t", "\tHIT ", "4", "[DATA]\r\nHIT=4\r\n"},
    {"quotes_value_with_outer_blanks", std::nullopt, "DATA", "HIT", " 5 ", "[DATA]\r\nHIT=\" 5 \"\r\n"},
    {"quotes_value_in_quotes", std::nullopt, "DATA", "HIT", "\"5\"", "[DATA]\r\nHIT=\"\"5\"\"\r\n"},
    {"cuts_value_at_line_end", std::nullopt, "DATA", "HIT", "5\r\nMHIT=99", "[DATA]\r\nHIT=5\r\n"},
    {"writes_empty_value", std::nullopt, "DATA", "HIT", "", "[DATA]\r\nHIT=\r\n"},
    {"null_value_removes_key", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", "DATA", "HIT", nullptr, "[DATA]\r\nMHIT=7\r\n"},
    {"null_value_for_missing_key", "[DATA]\r\nMHIT=7\r\n", "DATA", "HIT", nullptr, "[DATA]\r\nMHIT=7\r\n"},
    {"null_value_without_file", std::nullopt, "DATA", "HIT", nullptr, std::nullopt},
};

class ProfileWriteTest : public ProfileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyTheKey) {
    const WriteCase& c = GetParam();
    if (c.before) WriteBytes(File(), *c.before);
    // Removing a key that is not there, or from a file that is not there, counts as success too.
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, File().c_str()));
    // The whole file is compared, so a change to any line other than the key's shows up here.
    EXPECT_EQ(ReadBytes(File()), c.after);
    // Works out what a read should give after the write. A null value removed the key, so the
    // default comes back; otherwise the value ends at its first CR or LF, so "5\r\nMHIT=99" is
    // expected as 5.
    std::string expected = "dflt";
    if (c.value != nullptr) {
        expected = c.value;
        expected = expected.substr(0, expected.find_first_of("\r\n"));
    }
    // Reading back shows that quoting undoes itself: " 5 " is stored inside quotes, the read
    // strips that one pair, and the outer blanks are still there. A value already in quotes gets a
    // second pair for the same reason.
    EXPECT_EQ(Read(File(), c.section, c.key), expected);
    EXPECT_EQ(Entries(dir_.path()).size(), c.after ? 1u : 0u) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWriteTest, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// HIT is rewritten where it stands, so it stays ahead of MHIT although it was written last. The
// final value, the smallest 32-bit integer, takes 11 characters in place of one, so the rest of
// the file has to move.
TEST_F(ProfileTest, GameRecordRoundTrips) {
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "1", File().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "MHIT", "1", File().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "0", File().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "-2147483648", File().c_str()));
    EXPECT_EQ(ReadBytes(File()), "[DATA]\r\nHIT=-2147483648\r\nMHIT=1\r\n");
}

struct BadNameCase {
    const char* name;
    const char* section;
    const char* key;
};

void PrintTo(const BadNameCase& c, std::ostream* os) { *os << c.name; }

// Apart from the nulls, these are names that could not be read back as given. "H=T" would be
// stored as key H with a value starting with T, ";HIT" would be a comment, and "DA]TA" would close
// its header early.
const std::vector<BadNameCase> kBadNames = {
    {"key_with_equals", "DATA", "H=T"},       {"key_opening_bracket", "DATA", "[HIT"},
    {"key_like_comment", "DATA", ";HIT"},     {"key_with_line_end", "DATA", "HIT\nMHIT"},
    {"section_with_bracket", "DA]TA", "HIT"}, {"section_with_line_end", "DATA\r", "HIT"},
    {"null_section", nullptr, "HIT"},         {"null_key", "DATA", nullptr},
};

class ProfileBadNameTest : public ProfileTest, public testing::WithParamInterface<BadNameCase> {};

// The file already holds a good record, so a refusal that had begun to change or shorten it would
// show in the byte comparison.
TEST_P(ProfileBadNameTest, RefusesWriteAndKeepsFile) {
    const std::string before = "[DATA]\r\nHIT=3\r\n";
    WriteBytes(File(), before);
    EXPECT_FALSE(WritePrivateProfileStringA(GetParam().section, GetParam().key, "4", File().c_str()));
    EXPECT_EQ(ReadBytes(File()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, ProfileBadNameTest, testing::ValuesIn(kBadNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, RefusesWhereNoFileCanBe) {
    EXPECT_FALSE(WritePrivateProfileStringA("DATA", "HIT", "1", nullptr));

    // The file's folder does not exist, and the write must fail without creating it.
    const fs::path missingFolder = dir_.path() / "missing" / "tobarin.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("DATA", "HIT", "1", missingFolder.c_str()));
    EXPECT_FALSE(fs::exists(missingFolder.parent_path()));

    // A folder stands where the file should be. It must remain, stay empty, and have no unfinished
    // new file left beside it.
    fs::create_directory(File());
    EXPECT_FALSE(WritePrivateProfileStringA("DATA", "HIT", "1", File().c_str()));
    EXPECT_TRUE(fs::is_directory(File()));
    EXPECT_TRUE(fs::is_empty(File()));
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"tobarin.ini"});
}

TEST_F(ProfileTest, RefusesWhereThePermissionsForbid) {
    // Permission bits do not hold root back, so these refusals can only be seen as an ordinary
    // user. When the helper returns false the body ends here without checking anything itself.
    if (!RunAsOrdinaryUser()) return;
    const std::string before = "[DATA]\r\nHIT=3\r\n";
    WriteBytes(File(), before);

    // The other lines of a file that cannot be read could not be carried over, so the write has to
    // be refused rather than replace them.
    fs::permissions(File(), fs::perms::none);
    EXPECT_FALSE(WritePrivateProfileStringA("DATA", "HIT", "4", File().c_str())) << "unreadable old file";
    // The file is made readable and writable again so that the next refusal can only come from the
    // folder's permissions.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);

    // The file itself is writable here, but no new file can be created beside it, and that alone
    // must make the save fail.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WritePrivateProfileStringA("DATA", "HIT", "4", File().c_str())) << "read-only folder";
    // Entries can only be deleted from a folder that is writable, so the permission has to return
    // before the cleanup.
    fs::permissions(dir_.path(), fs::perms::owner_all);

    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"tobarin.ini"});
}

// ---- One save of the game's record (both keys at once) against what the file system throws at it

std::string Utf16(const std::string& ascii, bool littleEndian) {
    // Starts with the byte order mark: FF FE for little endian, FE FF for big endian.
    std::string out = littleEndian ? "\xff\xfe" : "\xfe\xff";
    for (const char c : ascii) {
        // The braces build a string of exactly these two bytes; with parentheses the first would
        // be taken as a repeat count. The digit 3 becomes 33 00 in little endian and 00 33 in big
        // endian, which is right only for ASCII input.
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

// Files the game named as its own new files, anywhere under dir.
std::vector<std::string> Leftovers(const fs::path& dir) {
    // Searches subfolders too, because a save through a symbolic link may put its new file in the
    // folder of the link's target.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".saving-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Every symbolic link under dir, with what it points to.
std::map<fs::path, fs::path> Links(const fs::path& dir) {
    std::map<fs::path, fs::path> links;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_symlink()) links[entry.path()] = fs::read_symlink(entry.path());
    }
    return links;
}

// Whether the save succeeds and what the file then holds are given separately, since a failed save
// must leave the old contents, or no file, behind.
struct SaveCase {
    const char* name;
    std::optional<std::string> before;                 // at dir/tobarin.ini (or where the link points)
    std::function<void(const fs::path& dir)> arrange;  // run after the file is written
    bool asOrdinaryUser;                               // the case needs permission bits to hold
    rlim_t fileSizeLimit;                              // 0: none; else writes beyond it fail, as on a full disk
    bool saved;
    std::optional<std::string> after;  // read through dir/tobarin.ini
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// The limit of 10 bytes stops the new contents partway: the shortest result, both keys in a new
// file, needs 8 + 7 + 8 = 23 bytes. An added key goes to the end of its section, so a file that
// has only MHIT ends up with HIT below it, although HIT comes first in the save. The UTF-16 case
// with other characters holds a surrogate pair and a lone surrogate, and both must come through
// unchanged.
const SaveCase kSaveCases[] = {
    {"both_keys_in_one_new_file", std::nullopt, nullptr, false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
    {"both_keys_replaced", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", nullptr, false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
    {"both_keys_added_to_other_sections", "[Z]\na=1", nullptr, false, 0, true, "[Z]\na=1\n[DATA]\nHIT=4\nMHIT=8\n"},
    {"one_key_added_one_replaced", "[DATA]\nMHIT=7\n[Z]\n", nullptr, false, 0, true, "[DATA]\nMHIT=8\nHIT=4\n[Z]\n"},
    {"unwritable_folder", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n",
     [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); }, true, 0, false,
     "[DATA]\r\nHIT=3\r\nMHIT=7\r\n"},
    {"unwritable_folder_without_file", std::nullopt,
     [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); }, true, 0, false,
     std::nullopt},
    {"read_only_file_is_not_replaced", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n",
     [](const fs::path& dir) { fs::permissions(dir / "tobarin.ini", fs::perms::owner_read); }, true, 0, false,
     "[DATA]\r\nHIT=3\r\nMHIT=7\r\n"},
    {"full_disk_keeps_the_old_file", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", nullptr, false, 10, false,
     "[DATA]\r\nHIT=3\r\nMHIT=7\r\n"},
    {"full_disk_without_file", std::nullopt, nullptr, false, 10, false, std::nullopt},
    {"folder_in_place_of_the_file", std::nullopt,
     [](const fs::path& dir) { fs::create_directory(dir / "tobarin.ini"); }, false, 0, false, std::nullopt},
    {"symbolic_link_kept_and_its_target_replaced", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n",
     [](const fs::path& dir) {
         fs::create_directory(dir / "kept");
         fs::rename(dir / "tobarin.ini", dir / "kept" / "record.ini");
         // A relative target is resolved from the folder that holds the link, not from the working
         // directory of the process.
         fs::create_symlink(fs::path("kept") / "record.ini", dir / "tobarin.ini");
     },
     false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
    {"dangling_symbolic_link_kept_and_its_target_created", std::nullopt,
     [](const fs::path& dir) {
         fs::create_directory(dir / "kept");
         // The folder exists but record.ini does not, so the save has to create the target and
         // leave the link in place.
         fs::create_symlink(fs::path("kept") / "record.ini", dir / "tobarin.ini");
     },
     false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
    {"chain_of_links_each_relative_to_its_own_folder", std::nullopt,
     [](const fs::path& dir) {
         fs::create_directories(dir / "kept" / "deeper");
         fs::create_symlink(fs::path("kept") / "hop.ini", dir / "tobarin.ini");
         // This second target counts from kept, giving kept/deeper/record.ini. Resolved from the
         // first link's folder it would be deeper/record.ini, in a folder that does not exist.
         fs::create_symlink(fs::path("deeper") / "record.ini", dir / "kept" / "hop.ini");
     },
     false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
    {"dangling_link_into_a_missing_folder", std::nullopt,
     [](const fs::path& dir) { fs::create_symlink(fs::path("missing") / "record.ini", dir / "tobarin.ini"); }, false, 0,
     false, std::nullopt},
    {"utf16_little_endian_stays_so", Utf16("; r\r\n[DATA]\r\nHIT=3\r\nMHIT=7\r\n", true), nullptr, false, 0, true,
     Utf16("; r\r\n[DATA]\r\nHIT=4\r\nMHIT=8\r\n", true)},
    {"utf16_big_endian_stays_so", Utf16("[DATA]\nHIT=3\n", false), nullptr, false, 0, true,
     Utf16("[DATA]\nHIT=4\nMHIT=8\n", false)},
    {"utf16_keeps_other_characters", "\xff\xfe;\0\x18\x8a\x32\xd8\x00\xdc\x00\xd8\r\0\n\0"s, nullptr, false, 0, true,
     "\xff\xfe;\0\x18\x8a\x32\xd8\x00\xdc\x00\xd8\r\0\n\0"s + Utf16("[DATA]\r\nHIT=4\r\nMHIT=8\r\n", true).substr(2)},
    {"leftovers_of_interrupted_saves_removed", "[DATA]\r\nHIT=3\r\n",
     [](const fs::path& dir) {
         // The first two names end in six characters after ".saving-" and must go. The third has
         // only two, the fourth is of another kind and the last belongs to another file, so those
         // three must stay.
         for (const char* name : {"tobarin.ini.saving-Ab3xYz", "tobarin.ini.saving-000000", "tobarin.ini.saving-12",
                                  "tobarin.ini.backup", "other.ini.saving-Ab3xYz"}) {
             WriteBytes(dir / name, "x");
         }
     },
     false, 0, true, "[DATA]\r\nHIT=4\r\nMHIT=8\r\n"},
};

class ProfileSaveTest : public ProfileTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(ProfileSaveTest, SavesTheRecordWhole) {
    const SaveCase& c = GetParam();
    if (c.asOrdinaryUser && !RunAsOrdinaryUser()) return;
    if (c.before) WriteBytes(File(), *c.before);
    // Runs after the file is written, because several cases take away the permission to write or
    // turn the path into a link.
    if (c.arrange) c.arrange(dir_.path());
    // Taken after the case has set up its links, so any difference later is the work of the save.
    const std::map<fs::path, fs::path> linksBefore = Links(dir_.path());

    bool saved = false;
    {
        // Set up inside its own block, so the object is gone before the file is read back and
        // failures are reported.
        const tobarin::test_support::FileSizeLimit diskFull(c.fileSizeLimit);
        // Without the limit in force the full-disk cases would save normally and test nothing.
        ASSERT_TRUE(diskFull.applied());
        saved = WriteProfileStrings({{"DATA", "HIT", "4"}, {"DATA", "MHIT", "8"}}, File().c_str());
    }

    EXPECT_EQ(saved, c.saved);
    // The check follows links, so a linked record is read through its link. A missing file, a
    // dangling link and a folder all give nullopt.
    EXPECT_EQ(fs::is_regular_file(File()) ? ReadBytes(File()) : std::nullopt, c.after);
    // After a failed save the old values are still there, so 4 and 8 are only expected when it
    // succeeded. In the UTF-16 cases these reads also show that the result is still readable as
    // text.
    if (c.after && c.saved) {
        EXPECT_EQ(Read(File(), "DATA", "HIT"), "4");
        EXPECT_EQ(Read(File(), "DATA", "MHIT"), "8");
    }
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_EQ(Links(dir_.path()), linksBefore) << "a link was replaced by a file";
    std::vector<std::string> leftovers = Leftovers(dir_.path());
    // This case keeps two names containing ".saving-" on purpose, which Leftovers would report, so
    // the full listing is compared instead.
    if (std::string(c.name) == "leftovers_of_interrupted_saves_removed") {
        EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"other.ini.saving-Ab3xYz", "tobarin.ini",
                                                                  "tobarin.ini.backup", "tobarin.ini.saving-12"}));
    } else {
        EXPECT_EQ(leftovers, std::vector<std::string>{}) << "a new file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ProfileSaveTest, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, ReadsUtf16AsText) {
    // Trimming and the removal of quotes apply to the decoded text, just as in a plain file.
    WriteBytes(File(), Utf16("[DATA]\r\nHIT= 3 \r\nMHIT=\"7\"\r\n", true));
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "3");
    EXPECT_EQ(Read(File(), "DATA", "MHIT"), "7");
    WriteBytes(File(), Utf16("[DATA]\nHIT=5\n", false));
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "5");
    // After the byte order mark come a semicolon and half a character. The read must cope with the
    // odd length and fall back to the default.
    WriteBytes(File(), "\xff\xfe\x3b\x00\x0a"s);  // an odd byte at the end
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "dflt");
}

// A pass answers the reads of one section from the file as its first read found it; a read of
// another section, or after forget(), goes to the file as it is now.
TEST_F(ProfileTest, APassKeepsOneCopyOfOneSection) {
    WriteBytes(File(), "[DATA]\nHIT=3\nMHIT=7\n[OTHER]\nX=1\n");
    tobarin::ProfileReadPass pass;
    EXPECT_EQ(Read(pass, File(), "DATA", "HIT"), "3");
    // The file changes behind the pass's back, so from here an old value shows that the copy
    // answered and a new one that the file did.
    WriteBytes(File(), "[DATA]\nHIT=4\nMHIT=8\n[OTHER]\nX=2\n");
    // MHIT was not asked for before and still gives the old 7, so the first read copied the whole
    // section. The section name matches regardless of case here too.
    EXPECT_EQ(Read(pass, File(), "data", "MHIT"), "7");
    EXPECT_EQ(Read(File(), "DATA", "MHIT"), "8") << "a read outside the pass goes to the file";
    EXPECT_EQ(Read(pass, File(), "OTHER", "X"), "2");
    // Reading OTHER displaced the copy of DATA, so this goes to the file again and finds 4 instead
    // of the earlier 3.
    EXPECT_EQ(Read(pass, File(), "DATA", "HIT"), "4");
    WriteBytes(File(), "[DATA]\nHIT=5\n");
    // Without this the copy just taken would still answer 4 for HIT and 8 for MHIT, which is no
    // longer in the file.
    pass.forget();
    EXPECT_EQ(Read(pass, File(), "DATA", "HIT"), "5");
    EXPECT_EQ(Read(pass, File(), "DATA", "MHIT"), "dflt");

    const fs::path other = dir_.path() / "other.ini";
    EXPECT_EQ(Read(pass, other, "DATA", "HIT"), "dflt") << "a missing file";
    WriteBytes(other, Utf16("[DATA]\r\nHIT= 6 \r\n", true));
    // Reading another file in between moves the pass away from other.ini, so the next read finds
    // the file created meanwhile rather than repeating that it was missing.
    EXPECT_EQ(Read(pass, File(), "DATA", "HIT"), "5");
    EXPECT_EQ(Read(pass, other, "DATA", "HIT"), "6");
}

struct BatchCase {
    const char* name;
    std::optional<std::string> before;
    std::vector<ProfileWrite> writes;
    std::optional<std::string> after;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// Names are matched trimmed and without regard to case, so HIT and " hit" are one key; the last
// value wins, but the first spelling is written. A key added late still joins its own section: j
// goes under A although B was written in between. A batch that changes nothing creates no file.
const std::vector<BatchCase> kBatchCases = {
    {"last_write_of_a_key_wins", std::nullopt, {{"DATA", "HIT", "1"}, {"data", " hit", "2"}}, "[DATA]\r\nHIT=2\r\n"},
    {"sections_in_order_of_first_write",
     "x=1",
     {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}},
     "x=1\r\n[A]\r\nk=1\r\nj=3\r\n[B]\r\nk=2\r\n"},
    {"remove_and_add_in_one_section",
     "[DATA]\nHIT=3\nX=1\n",
     {{"DATA", "HIT", std::nullopt}, {"DATA", "MHIT", "5"}},
     "[DATA]\nX=1\nMHIT=5\n"},
    {"nothing_to_change_writes_nothing", std::nullopt, {{"DATA", "HIT", std::nullopt}}, std::nullopt},
};

class ProfileBatchTest : public ProfileTest, public testing::WithParamInterface<BatchCase> {};

TEST_P(ProfileBatchTest, MakesAllWritesAtOnce) {
    if (GetParam().before) WriteBytes(File(), *GetParam().before);
    ASSERT_TRUE(WriteProfileStrings(GetParam().writes, File().c_str()));
    EXPECT_EQ(ReadBytes(File()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Writes, ProfileBatchTest, testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first write is valid by itself. HIT must still be 3 afterwards, because one bad name refuses
// the whole batch.
TEST_F(ProfileTest, BatchWithABadNameWritesNothing) {
    const std::string before = "[DATA]\r\nHIT=3\r\n";
    WriteBytes(File(), before);
    EXPECT_FALSE(WriteProfileStrings({{"DATA", "HIT", "4"}, {"DATA", "M=HIT", "5"}}, File().c_str()));
    EXPECT_EQ(ReadBytes(File()), before);
}

// Programs that save the same file at the same moment each keep their change: every writer
// changes a key of its own many times, and in the end every key holds its writer's last value.
TEST_F(ProfileTest, WritersAtOnceKeepEachOthersChanges) {
    constexpr int kWriters = 4;
    constexpr int kSaves = 60;
    // HIT is a key that none of the writers touches, so it must still be 0 when all of them have
    // finished.
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "0", File().c_str()));
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Separate processes, not threads, because the writers stand for separate programs that
        // share nothing but the file.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which skips destructors and exit handlers. Otherwise it
        // would go on forking and run the rest of the tests a second time, with the fixture torn
        // down twice.
        if (child == 0) {
            const std::string key = "K" + std::to_string(w);
            bool ok = true;
            for (int i = 1; i <= kSaves; ++i) {
                // The call stands before ok so that it runs even after an earlier failure; the
                // other way round, the first failure would skip the remaining saves.
                ok = WritePrivateProfileStringA("DATA", key.c_str(), std::to_string(i).c_str(), File().c_str()) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // All writers must have ended before the file is read. A child killed by a signal fails as
    // well, since WIFEXITED is false for it.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        // Had a writer replaced the file from a copy read before another's final save, that other
        // key would show less than 60 or be missing.
        EXPECT_EQ(Read(File(), "DATA", ("K" + std::to_string(w)).c_str()), std::to_string(kSaves)) << w;
    }
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "0");
}

TEST_F(ProfileTest, KeepsPermissionBits) {
    // Only the permission bits are compared; the mask drops the file type that st_mode also
    // carries.
    WriteBytes(File(), "[DATA]\r\nHIT=3\r\n");
    ::chmod(File().c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "4", File().c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const fs::path fresh = dir_.path() / "fresh.ini";
    // With this mask a new file's usual 0666 becomes 0640. A file created with tighter bits, such
    // as the 0600 that mkstemp gives, would fail the check below.
    const mode_t oldMask = ::umask(027);
    const bool written = WritePrivateProfileStringA("DATA", "HIT", "4", fresh.c_str());
    ::umask(oldMask);
    // Checked only after the mask is restored, because a failed ASSERT returns at once and would
    // leave the altered mask to later tests.
    ASSERT_TRUE(written);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A large file of junk lines (binary bytes, NULs, no '=', very long lines, other sections) with
// the record at its end, written chunk by chunk with the given tail.
void WriteJunkFile(const fs::path& path, const std::string& tail) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The fixed seed makes two calls produce the same junk, so two files differ only in their
    // tails. StreamsHugeJunkFile relies on this.
    std::mt19937 rng(7);
    std::string line;
    // Runs until at least 50 MiB are written; the last line may go past that.
    for (std::size_t written = 0; written < 50u << 20; written += line.size()) {
        const unsigned kind = rng() % 8;
        // About one line in eight is 3 MiB long; the others have up to 299 random bytes.
        const std::size_t length = kind == 0 ? 3u << 20 : rng() % 300;
        // Some lines open with a bracket that is not closed, others with a stray carriage return.
        line.assign(kind == 1 ? "[" : kind == 2 ? "\r" : "");
        for (std::size_t i = 0; i < length; ++i) {
            char c = static_cast<char>(rng());
            // A line feed would split the line and a closing bracket could complete a header, so
            // both become NUL. The junk therefore cannot form a section header by chance.
            line.push_back(c == '\n' || c == ']' ? '\0' : c);
        }
        // These sections hold a HIT of their own, which must not be taken for the one in DATA.
        line += kind == 3 ? "\n[OTHER]\r\nHIT=9\r\n" : "\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    std::fwrite(tail.data(), 1, tail.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
}

// Compares piece by piece, 64 KiB at a time, so neither file is loaded whole.
bool SameFiles(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 16), by(1 << 16);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        // The last read is usually short and sets the fail state, so the byte count decides how
        // much of the buffer is compared.
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
    }
    // Both must have stopped at their end. A file that could not be opened never sets eof, so it
    // counts as different.
    return x.eof() && y.eof();
}

long PeakResidentKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes and is a high-water mark, which does not go down when memory
    // is freed.
    return usage.ru_maxrss;
}

TEST_F(ProfileTest, StreamsHugeJunkFile) {
    WriteJunkFile(File(), "[DATA]\r\nHIT=41\r\nMHIT=42\r\n");
    const fs::path expected = dir_.path() / "expected";
    WriteJunkFile(expected, "[DATA]\r\nHIT=43\r\nMHIT=42\r\n");
    // Taken after both files are written, so that the generator's long lines are already part of
    // the peak.
    const long peakBefore = PeakResidentKb();

    EXPECT_EQ(Read(File(), "DATA", "HIT"), "41");
    // The old and new values are equally long, and the file must end up byte for byte like the one
    // generated with 43.
    ASSERT_TRUE(WritePrivateProfileStringA("DATA", "HIT", "43", File().c_str()));
    EXPECT_EQ(Read(File(), "DATA", "HIT"), "43");
    EXPECT_EQ(Read(File(), "DATA", "MHIT"), "42");
    // Allows 16 MiB of growth, well below the file's 50 MiB, so a read or write that loaded it
    // whole would go over.
    EXPECT_LT(PeakResidentKb() - peakBefore, 16 * 1024) << "the file was held in memory";
    EXPECT_TRUE(SameFiles(File(), expected));
}

}  // namespace
