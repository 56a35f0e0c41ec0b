/*
 * Prepares an executable to run apart from its original: create() must succeed first, because
 * folder() reads an optional that only create() fills, and environment() builds the runtime path
 * from it.
 */
#include "ProgramCopy.h"

#include <exception>
#include <system_error>

namespace tobarin::xharness {

namespace fs = std::filesystem;

bool ProgramCopy::create(const std::string& executable, const std::string& prefix, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(executable, ec)) {
        why = executable + " not found";
        return false;
    }
    try {
        folder_.emplace(prefix);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    executable_ = folder() / fs::path(executable).filename();
    if (!fs::copy_file(executable, executable_, ec)) {
        why = "cannot copy " + executable + ": " + ec.message();
        return false;
    }
    fs::permissions(executable_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::create_directory(folder() / "run", ec);
    // Replace, not add, strips the group and other bits that the umask let through, so the mode is
    // exactly 0700, as the XDG specification wants of a runtime folder.
    fs::permissions(folder() / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        why = "cannot make the runtime folder: " + ec.message();
        return false;
    }
    return true;
}

std::map<std::string, std::string> ProgramCopy::environment(const std::string& display) const {
    return {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", (folder() / "run").string()}};
}

}  // namespace tobarin::xharness
