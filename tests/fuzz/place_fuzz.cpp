// Where the record goes, over generated folder states: what lies beside the executable (nothing, a
// record, a read-only one, a folder, a FIFO, links, a huge file), whether that folder is writable,
// what the user's folder holds and whether the game is installed. For each: working out the place
// and reading write nothing; an installed game never writes beside its executable; a save that
// succeeds keeps every value the start-up read and is read back from the same place by the next
// start; nothing is left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/profile/ProfileLocation.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
    static const fs::path path = [] {
        const char* base = std::getenv("TMPDIR");
        static std::string folder = std::string(base != nullptr ? base : "/tmp") + "/place_fuzz.XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return fs::path(folder);
    }();
    return path;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "place_fuzz: %s\n", what);
        std::abort();
    }
}

void Write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string Read(const std::string& file, const char* key) {
    char buffer[64];
    const std::uint32_t n = tobarin::GetPrivateProfileStringA("DATA", key, "", buffer, sizeof buffer, file.c_str());
    return std::string(buffer, n);
}

// Every entry under the root with its kind, size, mode and modification time.
std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Root(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        entries[it->path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}

void Clear() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Root(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    for (const auto& entry : fs::directory_iterator(Root(), ec)) fs::remove_all(entry.path(), ec);
}

// A record of the game's with values taken from the input.
std::string Record(std::string_view bytes) {
    std::string text = "[DATA]\r\n";
    if (!bytes.empty()) text += "HIT=" + std::to_string(static_cast<unsigned char>(bytes[0])) + "\r\n";
    if (bytes.size() > 1) text += "MHIT=" + std::to_string(static_cast<unsigned char>(bytes[1])) + "\r\n";
    if (bytes.size() > 2) text += std::string(bytes.substr(2, 24));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    Clear();
    const fs::path game = Root() / "game";
    const fs::path config = Root() / "config";
    const fs::path beside = game / "tobarin.ini";
    const fs::path user = config / "tobarin" / "tobarin.ini";
    const bool installed = (data[3] & 1) != 0;
    fs::create_directories(game);

    switch (data[0] % 9) {
        case 1:
            Write(beside, Record(rest));
            break;
        case 2:
            Write(beside, Record(rest));
            ::chmod(beside.c_str(), 0444);
            break;
        case 3:
            fs::create_directory(beside);
            break;
        case 4:
            ::mkfifo(beside.c_str(), 0666);
            break;
        case 5:
            Write(Root() / "kept.ini", Record(rest));
            fs::create_symlink("../kept.ini", beside);
            break;
        case 6:
            fs::create_symlink("../nothing/here.ini", beside);
            break;
        case 7:
            Write(beside, Record(rest));
            fs::resize_file(beside, (5u << 20) + data[1]);
            break;
        case 8:
            fs::create_symlink("tobarin.ini", beside);
            break;
        default:
            break;
    }
    switch (data[2] % 5) {
        case 1:
            fs::create_directories(user.parent_path());
            break;
        case 2:
            fs::create_directories(user.parent_path());
            Write(user, Record(rest.substr(rest.size() / 2)));
            break;
        case 3:
            Write(config, "a file where the folder should be");
            break;
        case 4:
            fs::create_directories(user.parent_path());
            ::chmod(user.parent_path().c_str(), 0555);
            break;
        default:
            break;
    }
    if ((data[1] & 1) != 0) ::chmod(game.c_str(), 0555);

    // Start-up: the place and both reads, writing nothing.
    const auto before = Snapshot();
    const tobarin::RecordPlace place = tobarin::ChooseRecordPlace(beside.string(), user.string(), installed);
    const std::string best = Read(place.readFrom, "MHIT");
    const std::string other = Read(place.readFrom, "X");
    Check(Snapshot() == before, "start-up wrote something");
    Check(!installed || place.saveTo != beside.string(), "an installed game saves beside its executable");
    Check(!place.besideTooLarge || place.readFrom != beside.string(), "a huge file is read");

    // One save of the current streak, as the game makes it.
    const auto besideBefore = Snapshot();
    tobarin::profile_files::makeFolders(tobarin::profile_files::folderOf(place.saveTo));
    const std::string hit = std::to_string(size);
    const bool saved = tobarin::WriteProfileStrings({{"DATA", "HIT", hit}}, place.saveTo.c_str(),
                                                    place.startFrom.empty() ? nullptr : place.startFrom.c_str());
    if (saved) {
        const tobarin::RecordPlace next = tobarin::ChooseRecordPlace(beside.string(), user.string(), installed);
        Check(Read(next.readFrom, "HIT") == hit, "the next start does not read the saved streak");
        Check(Read(next.readFrom, "MHIT") == best, "the best streak was lost");
        Check(Read(next.readFrom, "X") == other, "another key was lost");
    }
    if (place.saveTo != beside.string()) {
        const auto after = Snapshot();
        for (const auto& [path, state] : besideBefore) {
            if (path.rfind(game.string(), 0) != 0) continue;
            const auto found = after.find(path);
            Check(found != after.end() && found->second == state, "the folder beside the executable changed");
        }
    }
    for (const auto& [path, state] : Snapshot()) {
        Check(path.find(tobarin::profile_files::kLeftoverMark) == std::string::npos, "a new file was left behind");
    }
    return 0;
}
