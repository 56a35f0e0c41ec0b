/*
 * Copies the screen from a wlroots-style compositor into the game's picture, over a Wayland
 * connection opened for that one capture. The order is fixed by the protocol: collect the globals,
 * learn the output's transform, ask for a frame, wait for its description, make a buffer to match,
 * then ask for the copy and wait for ready or failed. Listeners do no more than record what
 * arrives; the waiting code pumps events until the recorded state satisfies it, under one deadline
 * for the whole capture. The frame's memory is shared by reference count, so the finished picture
 * can outlive the connection and a later capture can reuse the pages.
 */
#include "platform/backends/qt/wayland/WlrScreenCopy.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/backends/qt/PortalScreenshot.h"
#include "platform/backends/qt/QtSetUpTrace.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace tobarin {

namespace {

using Clock = std::chrono::steady_clock;

// What the registry and the outputs tell.
struct Globals {
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    std::uint32_t managerVersion = 0;
    std::vector<wl_output*> outputs;
    // Grows in step with outputs, so an index means the same output in both. An entry is only the
    // NORMAL placeholder until that output's geometry event has been dispatched.
    std::vector<std::int32_t> transforms;  // per output, WL_OUTPUT_TRANSFORM_*
};

void outputGeometry(void* data, wl_output* output, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t transform) {
    auto* g = static_cast<Globals*>(data);
    for (std::size_t i = 0; i < g->outputs.size(); ++i)
        if (g->outputs[i] == output) g->transforms[i] = transform;
}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
// Bound at version 1: geometry and mode are all it sends.
const wl_output_listener kOutputListener = [] {
    // Value initialisation leaves the later members null. libwayland aborts on an event whose
    // handler is null, so binding outputs above version 1 would need those handlers as well.
    wl_output_listener listener{};
    listener.geometry = outputGeometry;
    listener.mode = outputMode;
    return listener;
}();

// Runs once per global while the first roundtrip dispatches. The first wl_shm and the first
// manager are kept, but each output is bound, because take() needs their count. The bind requests
// made here are answered during the second roundtrip.
void globalAdded(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !g->shm) {
        g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !g->manager) {
        // Binding above the advertised version is a protocol error, and above 3 there would be
        // events the frame listener has no entry for. An offer of 1 stays 1, an offer of 4 becomes
        // 3.
        g->managerVersion = std::min<std::uint32_t>(version, 3);
        g->manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, g->managerVersion));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        g->outputs.push_back(output);
        g->transforms.push_back(WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_add_listener(output, &kOutputListener, g);
    }
}
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

// The frame's announcements and its end.
struct FrameState {
    // Needed beside format, because format 0 is a real wl_shm format (ARGB8888) and cannot stand
    // for "nothing offered".
    bool shmOffered = false;
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    // Set by buffer_done alone. Below version 3 it stays false, and take() relies on a roundtrip
    // instead.
    bool announced = false;  // buffer_done (version 3), or the buffer event before it
    std::uint32_t flags = 0;
    bool ready = false, failed = false;
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                 std::uint32_t stride) {
    auto* f = static_cast<FrameState*>(data);
    f->shmOffered = true;
    f->format = format;
    f->width = width;
    f->height = height;
    f->stride = stride;
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<FrameState*>(data)->flags = flags;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
    static_cast<FrameState*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; }
// The handlers with empty bodies still have to be in the listener, since a null entry would abort
// the process when its event came. The dmabuf offer is ignored because the copy goes through
// shared memory.
void frameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->announced = true; }
const zwlr_screencopy_frame_v1_listener kFrameListener = {frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                          frameDamage, frameDmabuf, frameBufferDone};

void syncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener = {syncDone};

// The connection and everything made on it, let go in one place.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    Clock::time_point deadline;

    // Proxies go before the display they belong to, as disconnecting frees the connection under
    // them. Without a display nothing else was made.
    ~Connection() {
        if (!display) return;
        for (wl_output* output : globals.outputs) wl_output_destroy(output);
        if (globals.manager) zwlr_screencopy_manager_v1_destroy(globals.manager);
        if (globals.shm) wl_shm_destroy(globals.shm);
        if (registry) wl_registry_destroy(registry);
        wl_display_disconnect(display);
    }

    // Reads and dispatches events until `done` holds, the connection breaks or the deadline
    // passes.
    bool dispatchUntil(const std::function<bool()>& done) {
        // Events already queued are dispatched and `done` is tested before the clock is looked at,
        // so an answer that has been read counts even if the deadline has just passed.
        for (;;) {
            if (wl_display_dispatch_pending(display) < 0) return false;
            if (done()) return true;
            // A non-zero result means events are still queued; the loop goes back to dispatch
            // them. After a zero, each path must end in a read or a cancel, or the next reader
            // would hang.
            if (wl_display_prepare_read(display) != 0) continue;
            // Requests sit in a client-side buffer until flushed, and polling without this could
            // wait for an answer to a question not yet sent. EAGAIN means the socket is full for
            // now, which is no reason to give up.
            if (wl_display_flush(display) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(display);
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            // With no time left poll is skipped, since a negative timeout would make it wait
            // without end. A remainder of 0.4 ms is cut to 0 and counts as passed.
            const int polled = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
            if (polled <= 0) {
                wl_display_cancel_read(display);
                // A signal is not a timeout. The next turn works out the time left from the fixed
                // deadline, so repeated signals do not lengthen the wait.
                if (polled < 0 && errno == EINTR) continue;
                return false;
            }
            if (wl_display_read_events(display) != 0) return false;
        }
    }

    // The compositor answers requests in order, so once the sync callback fires, the events caused
    // by earlier requests have been dispatched too. The callback is destroyed on failure as well,
    // because its listener points at the local `done`.
    bool roundtrip() {
        bool done = false;
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &kSyncListener, &done);
        const bool ok = dispatchUntil([&] { return done; });
        wl_callback_destroy(callback);
        return ok;
    }
};

// The memory the compositor writes the frame into; the picture's words where they fit as they are.
struct ShmMapping : PixelMemory {
    // Stays open after the mapping is made: a capture that reuses the memory needs it to create a
    // pool on its own new connection.
    int fd = -1;
    // MAP_FAILED, not null, is how mmap reports failure, and the destructor tests for the same
    // value. A half-made object therefore cleans up correctly when make() returns early.
    void* pixels = MAP_FAILED;
    std::size_t size = 0;
    ~ShmMapping() override {
        if (pixels != MAP_FAILED) munmap(pixels, size);
        if (fd >= 0) close(fd);
    }

    static std::shared_ptr<ShmMapping> make(std::size_t size) {
        auto memory = std::make_shared<ShmMapping>();
        memory->fd = memfd_create("tobarin-screen", MFD_CLOEXEC);
        if (memory->fd < 0 || ftruncate(memory->fd, static_cast<off_t>(size)) != 0) return nullptr;
        memory->pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory->fd, 0);
        if (memory->pixels == MAP_FAILED) return nullptr;
        memory->size = size;
        return memory;
    }
};

// The last frame's memory, taken again once no picture holds it any more: a screen's worth of
// pages that need not be made, faulted in and let go afresh on every click.
std::shared_ptr<ShmMapping>& lastMapping() {
    static std::shared_ptr<ShmMapping> last;
    return last;
}

// The mapping and the compositor's buffer over it.
struct ShmBuffer {
    std::shared_ptr<ShmMapping> memory;
    wl_buffer* buffer = nullptr;

    ~ShmBuffer() {
        if (buffer) wl_buffer_destroy(buffer);
    }

    bool make(wl_shm* shm, const FrameState& f) {
        // Widened before multiplying. A stride of 7680 and 1080 rows give 8,294,400 bytes.
        const std::size_t size = static_cast<std::size_t>(f.stride) * f.height;
        std::shared_ptr<ShmMapping>& last = lastMapping();
        // A count of 1 means that just the static holds the mapping, so no picture's pixels can be
        // overwritten by the new frame.
        if (last && last.use_count() == 1 && last->size == size) {
            memory = last;
        } else {
            // Drops the static's share before new memory is made. A picture still using the old
            // mapping keeps it alive through its own share; otherwise the pages are freed first.
            last.reset();
            memory = ShmMapping::make(size);
            if (!memory) return false;
            last = memory;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm, memory->fd, static_cast<std::int32_t>(size));
        buffer =
            wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(f.width), static_cast<std::int32_t>(f.height),
                                      static_cast<std::int32_t>(f.stride), f.format);
        // The buffer keeps the pool's memory in use on the compositor's side, so the pool object
        // can go at once.
        wl_shm_pool_destroy(pool);
        return buffer != nullptr;
    }
};

// The Qt format of a wl_shm format whose words the game reads, or Format_Invalid. The fourth
// byte is padding to the game, so the formats with alpha read as those without.
QImage::Format qtFormat(std::uint32_t format) {
    switch (format) {
        case WL_SHM_FORMAT_XRGB8888:
        case WL_SHM_FORMAT_ARGB8888:
            return QImage::Format_RGB32;
        // wl_shm names the word from its high byte down, RGBX8888 names bytes in memory order. On
        // a little-endian machine a red pixel is the word 0x000000FF, stored as FF 00 00 00, which
        // is R first in both.
        case WL_SHM_FORMAT_XBGR8888:
        case WL_SHM_FORMAT_ABGR8888:
            return QImage::Format_RGBX8888;
        default:
            return QImage::Format_Invalid;
    }
}

}  // namespace

bool readableFrameFormat(std::uint32_t format) { return qtFormat(format) != QImage::Format_Invalid; }

// Takes the frame over without a copy when layout, row order and size all match: 1920 × 1080 in
// XRGB8888 with stride 7680 does, while the same frame with stride 7744 has padded rows and goes
// through a QImage.
void frameToScreenImage(const ScreenFrame& frame, int width, int height, Image& out) {
    const QImage::Format format = qtFormat(frame.format);
    if (format == QImage::Format_RGB32 && !frame.yInvert && frame.stride == frame.width * 4 && frame.width == width &&
        frame.height == height) {
        // The compositor's words are the game's: the picture keeps the mapping, and the words get
        // alpha FF in place for the painter of the game screen.
        out = Image::view(width, height, frame.words, frame.memory);
        out.opaque = true;
        out.writeAlpha();
        return;
    }
    // This QImage borrows the frame's words, so the mapping has to stay alive until toScreenImage
    // returns.
    QImage picture(reinterpret_cast<const uchar*>(frame.words), frame.width, frame.height,
                   static_cast<qsizetype>(frame.stride), format);
    if (frame.yInvert) picture = picture.mirrored(false, true);
    toScreenImage(picture, width, height, out);
}

// NotOffered means this way does not apply here and leaves `why` untouched; Failed means it
// applied but broke down, and `why` tells how. In both cases takeSnapshot goes on to the portal.
WlrScreenCopy::Outcome WlrScreenCopy::take(Image& out, int width, int height, std::string& why) {
    // Only the session's own compositor: without a display named, none is guessed.
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (!named || !*named) return Outcome::NotOffered;
    Connection c;
    // Set once for the connection: time spent on the globals is no longer there for the copy.
    c.deadline = Clock::now() + kScreenCopyWait;
    // Given null, libwayland would fall back to the name wayland-0 if the variable were unset,
    // hence the test above.
    c.display = wl_display_connect(nullptr);
    if (!c.display) return Outcome::NotOffered;
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c.globals);
    // The globals, then what each output tells of itself.
    if (!c.roundtrip() || !c.globals.manager || !c.globals.shm) return Outcome::NotOffered;
    // One output is the whole X screen; the places of several are another protocol's.
    if (c.globals.outputs.size() != 1 || !c.roundtrip()) return Outcome::NotOffered;
    // Meaningful only after the second roundtrip. A rotated or flipped output is left to the
    // portal, as nothing below turns the picture.
    if (c.globals.transforms.front() != WL_OUTPUT_TRANSFORM_NORMAL) return Outcome::NotOffered;
    traceStep("screencopy: connected");

    FrameState f;
    // The 0 asks for the picture without the pointer drawn into it.
    zwlr_screencopy_frame_v1* frame =
        zwlr_screencopy_manager_v1_capture_output(c.globals.manager, 0, c.globals.outputs.front());
    zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &f);
    // Version 3 may offer several buffer kinds and closes the list with buffer_done. Earlier
    // versions send their one buffer event straight after the request, so a roundtrip is enough.
    const bool announced =
        c.globals.managerVersion >= 3 ? c.dispatchUntil([&] { return f.announced || f.failed; }) : c.roundtrip();
    // Failed is the starting value, so a branch below that sets only `why` reports a failure.
    Outcome outcome = Outcome::Failed;
    // Declared after the connection so that it is destroyed before it: the wl_buffer must go while
    // the display still exists.
    ShmBuffer shm;
    if (!announced) {
        why = "the compositor did not describe its frame within " + std::to_string(kScreenCopyWait.count()) + " ms";
    } else if (f.failed) {
        why = "the compositor could not capture the screen";
    } else if (!f.shmOffered || !readableFrameFormat(f.format) || f.width == 0 || f.height == 0 ||
               f.stride < f.width * 4) {
        // The stride test keeps rows from overlapping or running short: a width of 1366 needs at
        // least 5464 bytes.
        outcome = Outcome::NotOffered;
    } else if (!shm.make(c.globals.shm, f)) {
        why = std::string("no shared memory for the screen's picture: ") + std::strerror(errno);
    } else {
        zwlr_screencopy_frame_v1_copy(frame, shm.buffer);
        traceStep("screencopy: copy asked");
        if (!c.dispatchUntil([&] { return f.ready || f.failed; }))
            why = "the compositor did not copy its frame within " + std::to_string(kScreenCopyWait.count()) + " ms";
        else if (f.failed) why = "the compositor could not copy the screen";
        else outcome = Outcome::Taken;
    }
    traceStep("screencopy: copied");
    if (outcome == Outcome::Taken) {
        ScreenFrame taken;
        taken.words = static_cast<std::uint32_t*>(shm.memory->pixels);
        taken.width = static_cast<int>(f.width);
        taken.height = static_cast<int>(f.height);
        taken.stride = static_cast<int>(f.stride);
        taken.format = f.format;
        taken.yInvert = (f.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
        // This share keeps the pixels valid after shm lets go of its own at return.
        taken.memory = shm.memory;
        frameToScreenImage(taken, width, height, out);
    }
    // The frame has no owner to release it, so it is destroyed by hand before the connection
    // closes, whatever the outcome.
    zwlr_screencopy_frame_v1_destroy(frame);
    return outcome;
}

}  // namespace tobarin
