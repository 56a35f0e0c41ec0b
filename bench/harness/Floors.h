// The floors that the harness times itself on the same server as the game: capturing the whole
// screen (XShmGetImage and XGetImage), showing it in a full-screen window, and one walk to the
// top-level window under the pointer.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tobarin::bench {

class WindowWatch;

struct CaptureFloors {
    std::vector<double> shmMs;       // XShmGetImage of the whole root window
    std::vector<double> getImageMs;  // XGetImage of the whole root window
    std::vector<double> mapMs;       // map a full-screen window and put the captured picture in it
    // The same map and put sent in one flush, as the game sends them, and timed as the game's are:
    // until the watching client has read DAMAGE reports over 95 % of the screen.
    std::vector<double> watchedMapMs;
};

// The capture floor's shared segment, attached on the server for as long as it lives, so that
// its steps can be taken one at a time (alternating with the game's attempts) as well as in a row.
class CaptureFloor {
public:
    explicit CaptureFloor(Display* dpy);
    ~CaptureFloor();
    CaptureFloor(const CaptureFloor&) = delete;
    CaptureFloor& operator=(const CaptureFloor&) = delete;

    // False (with why) when shared memory cannot be set up; the steps then measure nothing.
    bool ready() const { return image_ != nullptr; }
    const std::string& why() const { return why_; }

    // One step each, appended to out's list when it could be timed.
    void shm(CaptureFloors& out);
    void getImage(CaptureFloors& out);
    void mapAndPut(CaptureFloors& out);
    // With a watch connected to the same server, watching DAMAGE.
    void watchedMapAndPut(CaptureFloors& out, WindowWatch& watch);

private:
    Display* dpy_;
    XImage* image_ = nullptr;
    struct Segment;
    std::unique_ptr<Segment> segment_;
    std::string why_;
};

// reps of each in a row; false (with why) when shared memory cannot be set up.
// With a watch (connected to the same server, watching DAMAGE) the watched floor is taken too.
bool measureCaptureFloors(Display* dpy, int reps, CaptureFloors& out, std::string& why, WindowWatch* watch = nullptr);

struct DescentFloor {
    double cpuUs = 0;       // the harness's own CPU time per walk
    double cycleCpuUs = 0;  // paced: per sleep and walk, the wake-up from the sleep included
    double wallUs = 0;      // round trips included
    int requests = 0;       // X requests one walk makes here
    Window found = 0;       // the top-level window it ended at
};

// XQueryPointer on the root, XTranslateCoordinates down to the deepest window under the pointer,
// then the parent walk (XQueryTree, at most 10 passes) up to the top-level window: what one
// tick of the game's pointer watch asks of the server. With paceMs the harness sleeps that long
// before each walk, as a timer tick would, and counts the walks alone and each sleep and walk
// together (what any program pays for a walk every paceMs: the wake-up is part of it); without,
// they run back to back with warm caches.
DescentFloor measureDescent(Display* dpy, int reps, double paceMs = 0);

}  // namespace tobarin::bench
