// One fresh server with one program on it: the Xvfb (its Xft.dpi set when asked), the watching
// client, the XTEST client, and the program copied into its own folder and started after the watch is in place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Child.h"
#include "WindowWatch.h"
#include "XInput.h"
#include "XvfbServer.h"

namespace tobarin::bench {

struct Stage {
    std::unique_ptr<xharness::XvfbServer> xvfb;
    WindowWatch watch;
    XInput input;
    xharness::ProgramCopy sandbox;
    Child child;
    std::optional<double> startedAt;  // just before the program's fork

    // Everything up to and including the program's start. withDamage also watches drawing; a dpi
    // above 0 is set as Xft.dpi in the server's resources before the program starts.
    bool open(int width, int height, int dpi, const std::string& executable, const std::string& logPath,
              bool withDamage, std::string& why, const std::vector<std::string>& wrapper = {},
              const std::vector<std::string>& args = {});
    ~Stage() { child.stop(); }
};

}  // namespace tobarin::bench
