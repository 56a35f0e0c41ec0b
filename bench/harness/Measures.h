// The five measures of the game under Xvfb, each on fresh servers of its own, and the kit's
// micro-figures. Each adds its rows and notes to the report; a figure that could not be taken
// is left empty (n/a) with a note saying why, and nothing waits without a timeout.
#pragma once

#include <string>

#include "Options.h"
#include "Table.h"

namespace tobarin::bench {

// Where a program's output goes: one log per program run.
std::string logPath(const Options& o, const std::string& name);

void measureStartUp(const Options& o, Report& report);
void measureSetUp(const Options& o, Report& report);
void measureTick(const Options& o, Report& report);
void measureIdle(const Options& o, Report& report);
void measureMemory(const Options& o, Report& report);
// In a Wayland session (DISPLAY is its XWayland): click to frozen screen against the portal.
void measureWaylandSetUp(const Options& o, Report& report);
void addKitRows(const Options& o, Report& report);
// The CPU model and the number of cores: which machine the figures belong to.
std::string machineKey();

}  // namespace tobarin::bench
