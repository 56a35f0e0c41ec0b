/*
 * Builds the stage in the order its parts depend on each other: the program's copy, the server,
 * the clients that connect to it, and last the program. The first step that fails ends open with
 * false and the program is not started.
 */
#include "Stage.h"

namespace tobarin::bench {

bool Stage::open(int width, int height, int dpi, const std::string& executable, const std::string& logPath,
                 bool withDamage, std::string& why, const std::vector<std::string>& wrapper,
                 const std::vector<std::string>& args) {
    if (!sandbox.create(executable, "tobarin-bench.", why)) return false;
    xvfb = std::make_unique<xharness::XvfbServer>(width, height);
    if (!xvfb->running()) {
        why = xvfb->error();
        return false;
    }
    if (!watch.connect(xvfb->display(), why)) return false;
    if (dpi > 0 && !watch.setResources("Xft.dpi:\t" + std::to_string(dpi) + "\n", why)) return false;
    if (withDamage && !watch.watchDamage(why)) return false;
    if (!input.open(xvfb->display(), why)) return false;
    // Everything the watch and the XTEST client asked for is in place before the program runs.
    input.sync();
    // A timeout of 0 handles the events that have already arrived without waiting for more.
    watch.pump(0);
    startedAt = child.start(sandbox, xvfb->display(), logPath, why, wrapper, args);
    return startedAt.has_value();
}

}  // namespace tobarin::bench
