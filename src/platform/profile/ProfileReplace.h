// Puts a changed copy of a settings file in place of the old one, so that the file under its name
// is always either the old or the new version, complete, even when the program is killed or the
// machine stops part way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/ProfileEncoding.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/profile/ProfileSource.h"

namespace tobarin {

// One change: the bytes [cut, resume) of the old text give way to insert.
struct ProfileEdit {
    std::uint64_t cut = 0;
    std::uint64_t resume = 0;
    std::string insert;
};

// Writes the old text with edits applied (in order of their offsets, none overlapping another)
// to a new file beside target, in the old file's encoding, and puts it in place of target. oldFile
// is the open target, or closed when there is none; oldText is its text. Streams a file taken byte
// for byte, so its size does not matter. On any failure the target is untouched and the result
// is false.
bool ReplaceProfileFile(const std::string& target, profile_files::File& oldFile, const ProfileSource& oldText,
                        ProfileEncoding encoding, std::vector<ProfileEdit> edits);

}  // namespace tobarin
