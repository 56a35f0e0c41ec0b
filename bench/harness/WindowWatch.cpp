/*
 * Watches an X server's top-level windows, and on request what is drawn on its root, through one
 * xcb connection. connect comes first, since everything else uses its connection and root window.
 * Events are read only inside waitUntil, which pump also uses; handle then updates the window
 * table or passes a drawn rectangle to damaged, which marks cells of the armed box. Times are
 * therefore those at which the harness handled an event, so a caller that does not pump gets late
 * ones.
 */
#include "WindowWatch.h"

#include <poll.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

#include "Clock.h"

namespace tobarin::bench {

namespace {

// Side in pixels of the square cells that coverage is counted in; a cell's centre lies half of
// this from its left and top edges.
constexpr int kCell = 8;

// The DAMAGE extension by hand: libxcb-damage is not needed for two requests and one event.
xcb_extension_t damageExtension = {"DAMAGE", 0};

// Laid out as the request goes over the wire, so the order and sizes of the fields must stay. xcb
// fills in the first three when it sends, which is why they are given as 0.
struct DamageQueryVersionRequest {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint32_t clientMajor, clientMinor;
};
struct DamageCreateRequest {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint32_t damage, drawable;
    std::uint8_t level, pad[3];
};
constexpr std::uint8_t kDamageQueryVersion = 0, kDamageCreate = 1;
constexpr std::uint8_t kReportRawRectangles = 0;

// Copied with memcpy because the event is read as plain bytes; a cast pointer could break the
// alignment and aliasing rules. The server already sends in this client's byte order.
std::int16_t s16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
std::uint16_t u16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

WindowWatch::~WindowWatch() {
    if (c_) xcb_disconnect(c_);
}

bool WindowWatch::connect(const std::string& display, std::string& why) {
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for, and the destructor disconnects in both cases.
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) {
        why = "cannot connect to " + display;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    screenWidth_ = screen->width_in_pixels;
    screenHeight_ = screen->height_in_pixels;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Asked for before the tree is queried: a window created in between is then reported by an
    // event, the tree or both, and both lead to the same entry in windows_.
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);

    // Windows that already exist (none on a fresh server, but be exact).
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (tree) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) windows_[kids[i]].id = kids[i];
        std::free(tree);
    }
    xcb_flush(c_);
    return true;
}

bool WindowWatch::setResources(const std::string& text, std::string& why) {
    const xcb_void_cookie_t done =
        xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                    static_cast<std::uint32_t>(text.size()), text.data());
    // Waits for the server's answer, so on success the property is in place before anything that
    // is started next can read it.
    if (xcb_generic_error_t* error = xcb_request_check(c_, done)) {
        std::free(error);
        why = "the server refused its resource database";
        return false;
    }
    return true;
}

bool WindowWatch::watchDamage(std::string& why) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &damageExtension);
    if (!ext || !ext->present) {
        why = "no DAMAGE extension";
        return false;
    }
    // The server assigns extension event numbers at run time, so the code to compare with in
    // handle has to be taken from here.
    damageEvent_ = ext->first_event;

    // xcb_send_request uses the two entries before the pointer it is given for itself, hence four
    // entries with the request starting at parts + 2. The count of 2 in the request info covers
    // the body and an empty padding entry.
    iovec parts[4];
    DamageQueryVersionRequest version{0, 0, 0, 1, 1};
    parts[2].iov_base = &version;
    parts[2].iov_len = sizeof version;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t versionInfo{2, &damageExtension, kDamageQueryVersion, 0};
    // The version has to be agreed before DAMAGE takes other requests, so this waits for the reply
    // before the create request goes out.
    const unsigned sequence = xcb_send_request(c_, XCB_REQUEST_CHECKED, parts + 2, &versionInfo);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(c_, sequence, &error);
    std::free(reply);
    if (error) {
        std::free(error);
        why = "DAMAGE refused its version query";
        return false;
    }

    // Raw rectangles report each drawn area as it happens, so nothing has to be subtracted from
    // the damage object to keep the events coming.
    DamageCreateRequest create{0, 0, 0, xcb_generate_id(c_), root_, kReportRawRectangles, {0, 0, 0}};
    parts[2].iov_base = &create;
    parts[2].iov_len = sizeof create;
    xcb_protocol_request_t createInfo{2, &damageExtension, kDamageCreate, 1};
    xcb_send_request(c_, 0, parts + 2, &createInfo);
    xcb_flush(c_);
    return true;
}

// Starts a new measurement: earlier cells, their count and the time the goal was reached are all
// dropped. Partial cells at the right and bottom are left out, so 1920x1080 gives 240 x 135 =
// 32400 cells, and a box narrower or lower than one cell gives none.
void WindowWatch::armCoverage(const Box& box) {
    armed_ = box;
    cellsX_ = box.width / kCell;
    cellsY_ = box.height / kCell;
    cells_.assign(static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsY_), false);
    coveredCells_ = 0;
    coverageReachedAt_.reset();
}

double WindowWatch::coverage() const {
    return cells_.empty() ? 0.0 : static_cast<double>(coveredCells_) / static_cast<double>(cells_.size());
}

void WindowWatch::damaged(int x, int y, int w, int h) {
    if (cells_.empty()) return;
    // Cells whose centre lies inside the drawn rectangle.
    auto firstCell = [](int from, int origin) { return std::max(0, (from - origin - kCell / 2 + kCell - 1) / kCell); };
    // The first cell whose centre is at or past the edge, by rounding up: from 13 with origin 0,
    // (13 - 4 + 7) / 8 = 2, whose centre is 20, while cell 1 has its centre at 12. An edge left of
    // or above the box is clamped to cell 0.
    const int cx0 = firstCell(x, armed_.x), cy0 = firstCell(y, armed_.y);
    for (int cy = cy0; cy < cellsY_; ++cy) {
        const int centreY = armed_.y + cy * kCell + kCell / 2;
        // The far edge is exclusive, so two rectangles that touch never both claim a centre on
        // their common edge.
        if (centreY >= y + h) break;
        if (centreY < y) continue;
        for (int cx = cx0; cx < cellsX_; ++cx) {
            const int centreX = armed_.x + cx * kCell + kCell / 2;
            if (centreX >= x + w) break;
            if (centreX < x) continue;
            std::vector<bool>::reference cell =
                cells_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(cellsX_) + static_cast<std::size_t>(cx)];
            // Counts a cell once however often it is redrawn, so coverage cannot pass 1.
            if (!cell) {
                cell = true;
                ++coveredCells_;
            }
        }
    }
    // Keeps the first time the goal was reached; later drawing does not move it until armCoverage
    // runs again.
    if (!coverageReachedAt_ && coverage() >= coverageGoal_) coverageReachedAt_ = nowMs();
}

void WindowWatch::handle(const std::uint8_t* event) {
    // The top bit only says that another client sent the event; without the mask such an event
    // would match no case.
    const int type = event[0] & 0x7f;
    if (damageEvent_ >= 0 && type == damageEvent_) {
        // DamageNotify: the drawn area in the root's coordinates at bytes 16..23.
        damaged(s16(event + 16), s16(event + 18), u16(event + 20), u16(event + 22));
        return;
    }
    switch (type) {
        case XCB_CREATE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            // Only direct children of the root get an entry. The cases below look windows up with
            // find, so an event for an unknown window does not create one.
            if (e->parent != root_) return;
            TopWindow& w = windows_[e->window];
            w.id = e->window;
            w.x = e->x;
            w.y = e->y;
            w.width = e->width;
            w.height = e->height;
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            auto it = windows_.find(e->window);
            if (it == windows_.end()) return;
            it->second.x = e->x;
            it->second.y = e->y;
            it->second.width = e->width;
            it->second.height = e->height;
            return;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            auto it = windows_.find(e->window);
            if (it == windows_.end()) return;
            it->second.mapped = true;
            // A window mapped again gets the new time, while maps keeps counting.
            it->second.mappedAt = nowMs();
            ++it->second.maps;
            return;
        }
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            auto it = windows_.find(e->window);
            if (it != windows_.end()) it->second.mapped = false;
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            windows_.erase(e->window);
            return;
        }
        case XCB_REPARENT_NOTIFY: {
            // A window that leaves the root is no longer a top-level window.
            auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (e->parent != root_) windows_.erase(e->window);
            return;
        }
        default:
            return;
    }
}

// The condition never holds, so this handles events for the whole timeout; with 0 it handles those
// at hand and returns.
void WindowWatch::pump(double timeoutMs) {
    waitUntil([] { return false; }, timeoutMs);
}

// Checks the condition at once and then after each single event, so the time returned belongs to
// the event that made it true and later events stay queued. It is not checked again when no event
// comes: a condition that changes by other means goes unnoticed until the next event or the
// timeout. A timeout and a lost connection both give nullopt.
std::optional<double> WindowWatch::waitUntil(const std::function<bool()>& holds, double timeoutMs) {
    if (holds()) return nowMs();
    const double end = nowMs() + timeoutMs;
    for (;;) {
        // Empties xcb's own queue before poll(): events already read from the socket would not
        // wake it, and the wait would run on with work at hand.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            handle(reinterpret_cast<const std::uint8_t*>(e));
            std::free(e);
            if (holds()) return nowMs();
        }
        if (xcb_connection_has_error(c_)) return std::nullopt;
        const double left = end - nowMs();
        if (left <= 0) return std::nullopt;
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        // Rounds up to a whole millisecond: with 0.4 ms left, plain truncation would pass 0 and
        // spin until the end.
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}

// The pointers lead into windows_ and dangle once that window's destroy event, or a reparent away
// from the root, is handled. Use them before the next pump or waitUntil.
std::vector<const TopWindow*> WindowWatch::mapped() const {
    std::vector<const TopWindow*> out;
    for (const auto& [id, w] : windows_)
        if (w.mapped) out.push_back(&w);
    return out;
}

}  // namespace tobarin::bench
