// The settings file, read and written through the profile-string functions. Nothing about the
// file is kept between calls: every call works out the path and goes to the file. The one
// exception is an open IniReadBatch, whose reads share one pass over the file.
//
// Where the file lives: beside the executable, named after it, when it can be written there (a
// copied game folder keeps its record) and the game is not installed (under /usr or /opt, in
// Program Files); otherwise in the player's settings folder ($XDG_CONFIG_HOME/tobarin,
// ~/.config/tobarin by default; %APPDATA%\tobarin on Windows). A record that could be read beside
// the executable goes on there: until the player's folder holds a file, reads come from beside the
// executable and the first save starts from that record. A file beside the executable that has
// grown beyond a few MiB is not a record the game wrote: it is left as it is, with a line on
// standard error, and the record goes to the player's folder. Working out the place writes
// nothing; the player's folder is made at the first save. When the record cannot be saved
// anywhere, or a save fails (a full disk), the player is told once per run and the game plays on.
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/profile/ProfileLocation.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

namespace {

namespace files = profile_files;

// The writes of the IniWriteBatch that is open, if one is.
std::vector<ProfileWrite>* heldWrites = nullptr;
// The pass of the IniReadBatch that is open, if one is.
ProfileReadPass* heldReads = nullptr;
bool saveFailureTold = false;
bool oversizeTold = false;

bool Installed() { return files::isInstalledLocation(App::Path()); }

RecordPlace WhereTheRecordIs() {
    const std::string beside = IniFileBesideExecutable();
    const RecordPlace place = ChooseRecordPlace(beside, IniFileInUserFolder(), Installed());
    if (place.besideTooLarge && !oversizeTold) {
        oversizeTold = true;
        std::cerr << App::EXEName() << ": " << beside << " is larger than " << (kLargestRecordFile >> 20)
                  << " MiB and is left as it is; the record is kept in " << place.saveTo << std::endl;
    }
    return place;
}

// Makes the saves of place, removing on the way what interrupted saves (and start-ups of older
// versions) left beside the executable when the record is kept elsewhere.
bool Save(const RecordPlace& place, const std::vector<ProfileWrite>& writes) {
    const std::string beside = IniFileBesideExecutable();
    if (place.saveTo != beside && !Installed()) {
        const std::string target = files::resolveLinks(beside);
        if (files::mayCreateIn(files::folderOf(target), false)) {
            const files::WriteLock lock(target);
            files::removeLeftovers(target);
        }
    }
    if (place.saveTo.empty()) return false;
    files::makeFolders(files::folderOf(place.saveTo));
    const char* startFrom = place.startFrom.empty() ? nullptr : place.startFrom.c_str();
    return WriteProfileStrings(writes, place.saveTo.c_str(), startFrom);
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

std::string IniFilePath() { return WhereTheRecordIs().saveTo; }

std::string ReadIniValue(const std::string& section, const std::string& key) {
    const std::string path = WhereTheRecordIs().readFrom;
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
    const RecordPlace place = WhereTheRecordIs();
    if (!Save(place, {{section, key, value}})) TellSaveFailed(place.saveTo);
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
    const RecordPlace place = WhereTheRecordIs();
    if (!Save(place, writes_)) TellSaveFailed(place.saveTo);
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
