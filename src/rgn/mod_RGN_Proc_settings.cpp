// The settings file, read and written through the profile-string functions. Nothing about the
// file is kept between calls: every call works out the path and goes to the file. The one
// exception is an open IniReadBatch, whose reads share one pass over the file.
//
// Where the file lives: beside the executable, named after it, when it can be written there (a
// copied game folder keeps its record); otherwise, as for a game installed in a folder the player
// cannot write, in the player's settings folder ($XDG_CONFIG_HOME/tobarin, ~/.config/tobarin by
// default; %APPDATA%\tobarin on Windows). A file beside the executable that has grown beyond a few
// MiB is not a record the game wrote: it is left as it is, with a line on standard error, and the
// record goes to the player's folder. Reads come from the same place as writes. When the record
// cannot be saved anywhere, or a save fails (a full disk), the player is told once per run and the
// game plays on.
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

namespace {

namespace files = profile_files;

constexpr std::int64_t kLargestIniFile = 4 << 20;

// The writes of the IniWriteBatch that is open, if one is.
std::vector<ProfileWrite>* heldWrites = nullptr;
// The pass of the IniReadBatch that is open, if one is.
ProfileReadPass* heldReads = nullptr;
bool saveFailureTold = false;
bool oversizeTold = false;

enum class Place { Usable, Unusable, TooLarge };

// Whether a save could replace (or create) the file at path: the file, where there is one, is a
// regular file the player may write, and its folder takes a new file.
Place Examine(const std::string& path, bool makeFolder) {
    const std::string target = files::resolveLinks(path);
    files::FileError error = files::FileError::None;
    const files::File file = files::File::open(target, true, error);
    if (file.isOpen()) {
        if (file.size() > kLargestIniFile) return Place::TooLarge;
    } else if (error != files::FileError::NotFound) {
        return Place::Unusable;
    } else if (makeFolder && !files::makeFolders(files::folderOf(target))) {
        return Place::Unusable;
    }
    files::Replacement probe;  // removed again as it goes out of scope
    return probe.create(target) ? Place::Usable : Place::Unusable;
}

void TellSaveFailed(const std::string& path) {
    if (saveFailureTold) return;
    saveFailureTold = true;
    MsgBox("記録を保存できませんでした。\n" + path, vbOKOnly);
}

}  // namespace

std::string IniFileBesideExecutable() {
    // The executable's directory, one separator (the root already ends with one), then the
    // executable's name without its extension.
    std::string path = App::Path();
    if (path.empty() || path.back() != App::PathSeparator()) path += App::PathSeparator();
    return path + App::EXEName() + ".ini";
}

std::string IniFileInUserFolder() {
    const std::string folder = files::userConfigFolder();
    if (folder.empty()) return {};
    return files::joinPath(files::joinPath(folder, "tobarin"), App::EXEName() + ".ini");
}

std::string IniFilePath() {
    const std::string beside = IniFileBesideExecutable();
    const Place place = Examine(beside, false);
    if (place == Place::Usable) return beside;
    const std::string user = IniFileInUserFolder();
    const bool userUsable = !user.empty() && Examine(user, true) == Place::Usable;
    if (place == Place::TooLarge) {
        if (!oversizeTold) {
            oversizeTold = true;
            std::cerr << App::EXEName() << ": " << beside << " is larger than " << (kLargestIniFile >> 20)
                      << " MiB and is left as it is; the record is kept in " << user << std::endl;
        }
        return user;
    }
    return userUsable ? user : beside;
}

std::string ReadIniValue(const std::string& section, const std::string& key) {
    const std::string path = IniFilePath();
    // 512 characters of spaces; the function may use 511 of them, its NUL included, so at
    // most 510 bytes of a value come back.
    std::string buffer(512, ' ');
    if (heldReads != nullptr) {
        heldReads->read(section.c_str(), key.c_str(), nullptr, buffer.data(), 511, path.c_str());
    } else {
        GetPrivateProfileStringA(section.c_str(), key.c_str(), nullptr, buffer.data(), 511, path.c_str());
    }
    // Text is handed over as its bytes: there is no code page to convert from here.
    std::string value = buffer.substr(0, buffer.find('\0'));
    // Spaces (and only spaces) trimmed at both ends.
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::size_t last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
}

void WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
    if (heldWrites != nullptr) {
        heldWrites->push_back({section, key, value});
        return;
    }
    if (heldReads != nullptr) heldReads->forget();
    const std::string path = IniFilePath();
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) TellSaveFailed(path);
}

IniWriteBatch::IniWriteBatch() {
    if (heldWrites != nullptr) throw std::logic_error("an IniWriteBatch is already open");
    heldWrites = &writes_;
}

IniWriteBatch::~IniWriteBatch() {
    if (heldWrites == &writes_) heldWrites = nullptr;
}

void IniWriteBatch::commit() {
    heldWrites = nullptr;
    if (writes_.empty()) return;
    if (heldReads != nullptr) heldReads->forget();
    const std::string path = IniFilePath();
    if (!WriteProfileStrings(writes_, path.c_str())) TellSaveFailed(path);
    writes_.clear();
}

IniReadBatch::IniReadBatch() {
    if (heldReads != nullptr) throw std::logic_error("an IniReadBatch is already open");
    heldReads = &pass_;
}

IniReadBatch::~IniReadBatch() {
    if (heldReads == &pass_) heldReads = nullptr;
}

void ForgetIniNotices() {
    saveFailureTold = false;
    oversizeTold = false;
}

}  // namespace tobarin::mod_RGN_Proc
