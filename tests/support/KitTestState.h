// Test helpers shared by the kit's unit tests and the game's scenarios on the sim backend.
#pragma once

#include "platform/backends/sim/SimBackend.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::test_support {

// The kit's tables as a fresh run finds them: all zero, nothing loaded, nothing told yet.
inline void ResetKitTables() {
    mod_RGN_Proc::ForgetIniNotices();
    using namespace mod_RGN_Data;
    PictureShapes = {};
    TalkShapes = {};
    PictureShapesLoaded = false;
    TalkShapesLoaded = false;
}

// The default screen at another twips-per-pixel factor, the same on both axes.
inline void SetTwipsPerPixel(SimBackend& sim, double twipsPerPixel) {
    ScreenMetrics m = SimBackend::defaultScreen();
    m.twipsPerPixelX = m.twipsPerPixelY = twipsPerPixel;
    sim.setScreen(m);
}

}  // namespace tobarin::test_support
