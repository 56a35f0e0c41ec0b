// The program under test copied into a fresh temporary folder of its own (the game keeps its settings
// file beside its executable, so every run starts from none), with the private runtime folder Qt wants.
// The folder goes with everything in it. The end-to-end tests and the benchmarks start the game so.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace tobarin::xharness {

class ProgramCopy {
public:
    ProgramCopy() = default;
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    // Makes the folder (its name starts with prefix) and copies the executable into it; false with
    // why set when either fails.
    bool create(const std::string& executable, const std::string& prefix, std::string& why);

    const std::filesystem::path& folder() const { return folder_->path(); }
    const std::filesystem::path& executable() const { return executable_; }

    // What the copy is started with to show on that X display: Qt's X11 platform and the runtime folder.
    std::map<std::string, std::string> environment(const std::string& display) const;
    // What it is started without, so that it reaches that display alone.
    static std::vector<std::string> unsetVariables() { return {"WAYLAND_DISPLAY", "XAUTHORITY"}; }

private:
    std::optional<test_support::TempFolder> folder_;
    std::filesystem::path executable_;
};

}  // namespace tobarin::xharness
