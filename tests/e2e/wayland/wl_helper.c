// What the Wayland end-to-end run needs from the compositor's side, as a small Wayland client:
//   wl_helper window W H RRGGBB   a native toplevel of one colour (app id "tobarin-e2e-colour"),
//                                 shown until the process is killed
//   wl_helper move X Y            puts the seat's pointer at a point of the output
//   wl_helper click X Y [BUTTON]  moves there and clicks (1 left, 3 right)
// The pointer is a wlroots virtual pointer: a headless compositor has no input device, and
// XWayland then sees no pointer at all. The output is taken to be SCREEN_W x SCREEN_H (env).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// Each run makes one connection, binds the globals it may need into one struct, runs a single
// command and tears everything down again. The window path commits a surface without content,
// waits for the configure event, and only then attaches a buffer of one colour and keeps
// dispatching events. The pointer path creates a virtual device, sends motion and optional button
// events in frames, and waits for a round trip after each step so that they reach the compositor
// in order. Both paths rely on the registry round trip in main having filled the struct first.
enum { BTN_LEFT = 0x110, BTN_RIGHT = 0x111, BTN_MIDDLE = 0x112 };

// Starts zeroed in main, so a global the compositor did not announce stays NULL. The commands test
// for the ones they need before use, and the clean-up skips the missing ones.
struct globals {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* wm_base;
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* pointer_manager;
};

// Runs once for each announced global, during the first round trip in main. The last argument of
// each bind is the interface version requested, whatever version was announced. With several seats
// the first one is kept.
static void global_added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
    struct globals* g = data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        g->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        g->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        g->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static int fail(const char* what) {
    fprintf(stderr, "wl_helper: %s\n", what);
    return 1;
}

// ---- the coloured window

static void wm_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
    (void)data;
    // A compositor may treat a client that leaves pings unanswered as hung, so the serial goes
    // straight back.
    xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_ping};

struct window {
    struct wl_surface* surface;
    struct wl_buffer* buffer;
    // 0 before the first configure, 1 when a configure has been handled but not reported, 2 once
    // run_window has printed it.
    int configured;
};

// xdg-shell forbids attaching a buffer before the first configure, so the content is attached here
// and not in run_window. The acknowledgement must precede the commit that answers it.
static void surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    struct window* w = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    wl_surface_attach(w->surface, w->buffer, 0, 0);
    // The oversized rectangle covers the whole surface, so the size need not be known here.
    wl_surface_damage(w->surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(w->surface);
    w->configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

// Shares an anonymous memory file with the compositor. A 200 x 100 window has a stride of 800
// bytes and a size of 80000.
static struct wl_buffer* solid_buffer(struct wl_shm* shm, int width, int height, uint32_t rgb) {
    const int stride = width * 4, size = stride * height;
    const int fd = memfd_create("tobarin-e2e-colour", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return NULL;
    uint32_t* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return NULL;
    // XRGB8888 ignores the top byte; FF0000 is stored as FFFF0000, which is red.
    for (int i = 0; i < width * height; ++i) pixels[i] = 0xFF000000u | rgb;
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was queued, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static int run_window(struct wl_display* display, struct globals* g, int width, int height, uint32_t rgb) {
    if (!g->compositor || !g->shm || !g->wm_base) return fail("the compositor offers no xdg-shell");
    xdg_wm_base_add_listener(g->wm_base, &wm_base_listener, NULL);
    struct window w = {0};
    w.buffer = solid_buffer(g->shm, width, height, rgb);
    if (!w.buffer) return fail("no shared memory buffer");
    w.surface = wl_compositor_create_surface(g->compositor);
    struct xdg_surface* xdg_surface = xdg_wm_base_get_xdg_surface(g->wm_base, w.surface);
    xdg_surface_add_listener(xdg_surface, &surface_listener, &w);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_set_app_id(toplevel, "tobarin-e2e-colour");
    xdg_toplevel_set_title(toplevel, "tobarin-e2e-colour");
    // This commit carries no buffer: it asks the compositor for the first configure, which
    // surface_configure answers.
    wl_surface_commit(w.surface);
    // Ends only when the connection fails.
    while (wl_display_dispatch(display) != -1) {
        if (w.configured == 1) {
            printf("shown\n");
            // Stdout is fully buffered when it is a pipe, so without the flush a waiting script
            // would not see the line.
            fflush(stdout);
            w.configured = 2;
        }
    }
    return 0;
}

// ---- the pointer

static uint32_t now_ms(void) {
    // 12 s and 345678901 ns give 12345. The cast wraps after about 49 days, which is fine for
    // event times that have no fixed origin.
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void pause_ms(int ms) {
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in t, so the loop sleeps only the rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

static void move_to(struct wl_display* display, struct zwlr_virtual_pointer_v1* pointer, int x, int y, int w, int h) {
    // The position is a fraction of the given extent: x 512 with w 1024 is the middle of the
    // output.
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h);
    // The frame groups the events before it into one logical update.
    zwlr_virtual_pointer_v1_frame(pointer);
    // Sends the requests and returns once the compositor has processed them.
    wl_display_roundtrip(display);
}

static int run_pointer(struct wl_display* display, struct globals* g, int x, int y, int button) {
    if (!g->pointer_manager) return fail("the compositor offers no zwlr_virtual_pointer_manager_v1");
    const char* sw = getenv("SCREEN_W");
    const char* sh = getenv("SCREEN_H");
    const int w = sw ? atoi(sw) : 1024, h = sh ? atoi(sh) : 768;
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g->pointer_manager, g->seat);
    // XWayland drops a press that comes with the jump onto a window: arrive, then move inside it.
    move_to(display, pointer, x > 0 ? x - 1 : x + 1, y, w, h);
    pause_ms(50);
    move_to(display, pointer, x, y, w, h);
    pause_ms(50);
    if (button) {
        // A button of 0 only moves; a number other than 2 or 3 counts as left.
        const uint32_t code = button == 3 ? BTN_RIGHT : button == 2 ? BTN_MIDDLE : BTN_LEFT;
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        // Press and release go in separate frames with a gap, so the button is held for a moment.
        pause_ms(30);
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: wl_helper window W H RRGGBB | move X Y | click X Y [BUTTON]");
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) return fail("cannot connect to the Wayland display");
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    // The registry's events arrive within this round trip, so the struct is filled before a
    // command looks at it.
    wl_display_roundtrip(display);
    int status = 1;
    // The argument count is part of each match, so a known command with too few or too many
    // arguments ends as unknown.
    if (strcmp(argv[1], "window") == 0 && argc == 5)
        status = run_window(display, &g, atoi(argv[2]), atoi(argv[3]), (uint32_t)strtoul(argv[4], NULL, 16));
    else if (strcmp(argv[1], "move") == 0 && argc == 4)
        status = run_pointer(display, &g, atoi(argv[2]), atoi(argv[3]), 0);
    else if (strcmp(argv[1], "click") == 0 && (argc == 4 || argc == 5))
        status = run_pointer(display, &g, atoi(argv[2]), atoi(argv[3]), argc == 5 ? atoi(argv[4]) : 1);
    else status = fail("unknown command");
    // Every proxy goes before the connection (the leak checker of a sanitized build looks).
    if (g.pointer_manager) zwlr_virtual_pointer_manager_v1_destroy(g.pointer_manager);
    if (g.wm_base) xdg_wm_base_destroy(g.wm_base);
    if (g.seat) wl_seat_destroy(g.seat);
    if (g.shm) wl_shm_destroy(g.shm);
    if (g.compositor) wl_compositor_destroy(g.compositor);
    wl_registry_destroy(registry);
    // Disconnecting does not flush queued requests; this gets the destroy requests to the
    // compositor first.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
