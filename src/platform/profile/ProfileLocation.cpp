/*
 * Decides where a record is read from and saved to by probing the file beside the executable and,
 * if needed, the user's. Look() reports on one path, and ChooseRecordPlace() weighs the two
 * reports. Nothing is created here, so the answer holds only for the moment of the call.
 */
#include "platform/profile/ProfileLocation.h"

#include "platform/profile/ProfileFiles.h"

namespace tobarin {

namespace {

namespace files = profile_files;

struct Found {
    bool exists = false;    // something is at the path
    bool readable = false;  // a regular file of a sensible size that can be read
    bool savable = false;   // a save could replace or create it
    bool tooLarge = false;
};

Found Look(const std::string& path, bool folderMayBeMissing) {
    Found found;
    const std::string target = files::resolveLinks(path);
    const std::string folder = files::folderOf(target);
    files::FileError error = files::FileError::None;
    files::File file = files::File::open(target, true, error);
    found.savable = file.isOpen() && files::mayCreateIn(folder, false);
    // A file that may not be replaced can still serve reads, so it is tried again without the
    // write requirement; savable stays false.
    if (!file.isOpen() && error == files::FileError::Denied) file = files::File::open(target, false, error);
    if (file.isOpen()) {
        found.exists = true;
        found.tooLarge = file.size() > kLargestRecordFile;
        found.readable = !found.tooLarge;
        found.savable = found.savable && !found.tooLarge;
    } else {
        // Errors other than NotFound mean that something occupies the path, so a folder there
        // counts as existing but neither readable nor savable.
        found.exists = error != files::FileError::NotFound;
        found.savable = !found.exists && files::mayCreateIn(folder, folderMayBeMissing);
    }
    return found;
}

}  // namespace

RecordPlace ChooseRecordPlace(const std::string& beside, const std::string& user, bool installed) {
    const Found there = Look(beside, false);
    if (!installed && there.savable) return {beside, beside, {}, false};
    const std::string besideRecord = there.readable ? beside : std::string();
    if (user.empty()) {
        return {besideRecord.empty() ? beside : besideRecord, installed ? user : beside, {}, there.tooLarge};
    }
    const Found mine = Look(user, true);
    // Existence alone decides, so an unreadable user's file is not bypassed in favour of the one
    // beside the executable.
    if (mine.exists) return {user, user, {}, there.tooLarge};
    if (mine.savable || installed || there.tooLarge) {
        return {besideRecord.empty() ? user : besideRecord, user, besideRecord, there.tooLarge};
    }
    return {besideRecord.empty() ? beside : besideRecord, beside, {}, false};
}

}  // namespace tobarin
