// Work that Qt does on the way to the first windows, started early on threads of its own so that
// it runs beside the game's start instead of before its windows: fontconfig's configuration and
// font caches (Qt's first use of a font waits for them), and the connection to the session bus
// (Qt's accessibility bridge makes it, and waits for it, when the first window is shown) where a
// bus is at hand; a bus that would have to be started first is left to Qt's own first show. What
// Qt does later finds the work done, or waits for the rest of it; nothing is done that Qt would
// not do anyway.
#pragma once

#include <thread>

namespace tobarin {

class QtStartUpPrefetch {
public:
    // Starts loading fontconfig's configuration; needs no display and no application object.
    QtStartUpPrefetch();
    // Waits for both threads.
    ~QtStartUpPrefetch();
    QtStartUpPrefetch(const QtStartUpPrefetch&) = delete;
    QtStartUpPrefetch& operator=(const QtStartUpPrefetch&) = delete;

    // Starts connecting to the session bus if one is at hand; once the application object exists.
    void connectSessionBus();

private:
    std::thread fonts_;
    std::thread sessionBus_;
};

}  // namespace tobarin
