/*
 * Times the bare X requests that the game's own figures are held against. CaptureFloor owns one
 * shared-memory image of screen size: the shm step fills it from the root window, and the two map
 * steps put it back on screen, so a capture has to come first if they are to show a real picture.
 * Steps that fail or time out add no sample, so the lists can be shorter than the number of
 * repetitions. measureDescent needs no shared memory; it averages the CPU time, wall time and
 * request count of repeated walks to the window under the pointer.
 */
#include "Floors.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "Clock.h"
#include "WindowWatch.h"

namespace tobarin::bench {

namespace {

// Waits up to timeoutMs for a MapNotify of the window.
bool awaitMap(Display* dpy, Window w, double timeoutMs) {
    // The deadline is fixed once, so a stream of unrelated events cannot stretch the wait.
    const double end = nowMs() + timeoutMs;
    XEvent e;
    for (;;) {
        // The queue is emptied before polling: Xlib may already have read the event from the
        // socket, and poll would then sleep although it has arrived.
        while (XPending(dpy)) {
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && e.xmap.window == w) return true;
        }
        const double left = end - nowMs();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        // The cast drops the fraction, so one is added: with 0.4 ms left poll waits 1 ms, where 0
        // would make the loop spin.
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}

// Maps a full-screen override-redirect window without a background, waits for it to be mapped,
// puts the picture into it and waits until the server has done so. Milliseconds, or nothing.
std::optional<double> mapAndPut(Display* dpy, XImage* picture) {
    const int screen = DefaultScreen(dpy);
    const unsigned w = static_cast<unsigned>(DisplayWidth(dpy, screen)),
                   h = static_cast<unsigned>(DisplayHeight(dpy, screen));
    XSetWindowAttributes a{};
    // Keeps a window manager from intercepting the map, which would add its work to the time.
    a.override_redirect = True;
    // Without a background the server paints nothing on the map, so the put is the only drawing.
    a.background_pixmap = None;
    a.event_mask = StructureNotifyMask;
    const Window win = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, w, h, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
    const GC gc = XCreateGC(dpy, win, 0, nullptr);
    // Window and GC exist on the server before the clock starts, so their creation is not timed.
    XSync(dpy, False);

    const double t0 = nowMs();
    XMapWindow(dpy, win);
    XFlush(dpy);
    std::optional<double> ms;
    if (awaitMap(dpy, win, 2000)) {
        XShmPutImage(dpy, win, gc, picture, 0, 0, 0, 0, w, h, False);
        // The server handles a connection's requests in order, so the reply to this round trip
        // shows that the put has been carried out.
        XSync(dpy, False);
        ms = nowMs() - t0;
    }
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
    return ms;
}

// Map and put in one flush; milliseconds until the watch has seen the screen drawn, or nothing.
std::optional<double> watchedMapAndPut(Display* dpy, XImage* picture, WindowWatch& watch) {
    const int screen = DefaultScreen(dpy);
    const auto w = static_cast<unsigned>(DisplayWidth(dpy, screen));
    const auto h = static_cast<unsigned>(DisplayHeight(dpy, screen));
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    const Window win = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, w, h, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixmap, &a);
    const GC gc = XCreateGC(dpy, win, 0, nullptr);
    XSync(dpy, False);
    watch.pump(50);
    // Armed before the map, unlike in GameDriver::startAttempt, because map and put leave in one
    // flush with no moment between them.
    watch.armCoverage(Box{0, 0, static_cast<int>(w), static_cast<int>(h)});
    const double t0 = nowMs();
    XMapRaised(dpy, win);
    // No MapNotify is awaited: the requests are handled in order and no window manager redirects
    // this map, so the window is already mapped when the put arrives.
    XShmPutImage(dpy, win, gc, picture, 0, 0, 0, 0, w, h, False);
    XFlush(dpy);
    watch.waitUntil([&watch] { return watch.coverageReachedAt().has_value(); }, 2000);
    std::optional<double> ms;
    // Uses the time the watch recorded for the coverage, not the moment the wait returned.
    if (auto at = watch.coverageReachedAt()) ms = *at - t0;
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
    watch.pump(100);
    return ms;
}

}  // namespace

// Kept on the heap because the XImage holds a pointer to this info; its address must not change
// while the image lives.
struct CaptureFloor::Segment {
    XShmSegmentInfo info{};
};

CaptureFloor::CaptureFloor(Display* dpy) : dpy_(dpy), segment_(std::make_unique<Segment>()) {
    const int screen = DefaultScreen(dpy);
    const unsigned w = static_cast<unsigned>(DisplayWidth(dpy, screen)),
                   h = static_cast<unsigned>(DisplayHeight(dpy, screen));
    if (!XShmQueryExtension(dpy)) {
        why_ = "no MIT-SHM extension";
        return;
    }
    XShmSegmentInfo& shm = segment_->info;
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                    ZPixmap, nullptr, &shm, w, h);
    if (!image) {
        why_ = "XShmCreateImage failed";
        return;
    }
    // Sized by the image's own row length, which includes padding. A 1920 x 1080 screen at 32 bits
    // per pixel needs 7680 x 1080 = 8,294,400 bytes.
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    const bool attached = shm.shmid >= 0 && image->data != reinterpret_cast<char*>(-1) && XShmAttach(dpy, &shm);
    // Lets the server handle the attach before the segment is marked for removal.
    XSync(dpy, False);
    // The mark takes effect when the last process detaches, so the segment does not outlive the
    // harness and the server even if the harness is killed.
    if (shm.shmid >= 0) shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        why_ = "shared memory could not be attached";
        if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    image_ = image;
}

// The server lets go first, confirmed by the sync, and only then is the memory unmapped here. The
// data pointer is cleared because the pixels belonged to the segment, not to the image.
CaptureFloor::~CaptureFloor() {
    if (!image_) return;
    XShmDetach(dpy_, &segment_->info);
    XSync(dpy_, False);
    shmdt(segment_->info.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
}

void CaptureFloor::shm(CaptureFloors& out) {
    if (!image_) return;
    // The call waits for the server's reply, so the pixels are in the segment when it returns and
    // no extra sync is needed.
    const double t0 = nowMs();
    if (XShmGetImage(dpy_, DefaultRootWindow(dpy_), image_, 0, 0, AllPlanes)) out.shmMs.push_back(nowMs() - t0);
}

void CaptureFloor::getImage(CaptureFloors& out) {
    if (!image_) return;
    const int screen = DefaultScreen(dpy_);
    const double t0 = nowMs();
    if (XImage* plain =
            XGetImage(dpy_, RootWindow(dpy_, screen), 0, 0, static_cast<unsigned>(DisplayWidth(dpy_, screen)),
                      static_cast<unsigned>(DisplayHeight(dpy_, screen)), AllPlanes, ZPixmap)) {
        // Recorded before the image is freed, so the time covers the request, the transfer and the
        // allocation, but not the release.
        out.getImageMs.push_back(nowMs() - t0);
        XDestroyImage(plain);
    }
}

void CaptureFloor::mapAndPut(CaptureFloors& out) {
    if (!image_) return;
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    if (auto ms = tobarin::bench::mapAndPut(dpy_, image_)) out.mapMs.push_back(*ms);
}

void CaptureFloor::watchedMapAndPut(CaptureFloors& out, WindowWatch& watch) {
    if (!image_) return;
    if (auto ms = tobarin::bench::watchedMapAndPut(dpy_, image_, watch)) out.watchedMapMs.push_back(*ms);
}

bool measureCaptureFloors(Display* dpy, int reps, CaptureFloors& out, std::string& why, WindowWatch* watch) {
    CaptureFloor floor(dpy);
    if (!floor.ready()) {
        why = floor.why();
        return false;
    }
    // The captures run first so that the puts below have a picture of the screen to show.
    for (int i = 0; i < reps; ++i) floor.shm(out);
    for (int i = 0; i < reps; ++i) floor.getImage(out);
    for (int i = 0; i < reps; ++i) floor.mapAndPut(out);
    if (watch)
        for (int i = 0; i < reps; ++i) floor.watchedMapAndPut(out, *watch);
    return true;
}

namespace {

// One walk; returns the top-level window and counts the requests it made.
Window walk(Display* dpy, Window root, int& requests) {
    Window r = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // child becomes the top-level window under the pointer, or None over the bare root; the walk
    // then ends after this one request and returns 0.
    XQueryPointer(dpy, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
    ++requests;
    Window deepest = 0;
    for (Window w = child; w != None;) {
        deepest = w;
        Window sub = None;
        int cx = 0, cy = 0;
        // Asks which child of w holds the same root position; None means that w is the deepest.
        XTranslateCoordinates(dpy, root, w, rx, ry, &cx, &cy, &sub);
        ++requests;
        w = sub;
    }
    Window h = deepest;
    // Climbs until the parent is the root. For a window three levels below the root the walk makes
    // 1 pointer query, 3 translations and 3 tree queries, 7 requests. Beyond ten passes it returns
    // the window reached so far.
    for (int pass = 0; h != None && pass < 10; ++pass) {
        Window rootOut = 0, parent = 0;
        Window* kids = nullptr;
        unsigned n = 0;
        XQueryTree(dpy, h, &rootOut, &parent, &kids, &n);
        ++requests;
        if (kids) XFree(kids);
        if (parent == root || parent == None) break;
        h = parent;
    }
    return h;
}

}  // namespace

DescentFloor measureDescent(Display* dpy, int reps, double paceMs) {
    const Window root = DefaultRootWindow(dpy);
    DescentFloor f;
    int requests = 0;
    f.found = walk(dpy, root, requests);  // warm-up
    requests = 0;
    double cpuNs = 0, cycleNs = 0, wallMs = 0;
    for (int i = 0; i < reps; ++i) {
        // Read before the sleep, so that cycleNs includes the cost of going to sleep and waking;
        // the time asleep uses no CPU time.
        const double asleep = threadCpuNs();
        sleepMs(paceMs);
        const double cpu0 = threadCpuNs(), wall0 = nowMs();
        walk(dpy, root, requests);
        const double cpu1 = threadCpuNs();
        cpuNs += cpu1 - cpu0;
        cycleNs += cpu1 - asleep;
        wallMs += nowMs() - wall0;
    }
    // reps must be at least 1. The times become microseconds per walk, and requests is an integer
    // division: 1400 requests over 200 walks give 7.
    f.cpuUs = cpuNs / 1e3 / reps;
    f.cycleCpuUs = cycleNs / 1e3 / reps;
    f.wallUs = wallMs * 1e3 / reps;
    f.requests = requests / reps;
    return f;
}

}  // namespace tobarin::bench
