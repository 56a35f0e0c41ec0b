/*
 * Keeps the lists that lead from native handles and timer ids to toolkit objects, and the queue of
 * canvases waiting to be presented. All entries are plain pointers that the registry does not own,
 * so an object must be taken out before it is destroyed. Drawing queues a canvas through
 * markDirty, and flushAll later empties the queue.
 */
#include "platform/toolkit/WindowRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/Canvas.h"

namespace tobarin {

namespace {

template <class Key, class T>
void eraseKey(std::vector<std::pair<Key, T>>& v, Key key) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.first == key; }), v.end());
}

// A linear search that returns the first match; T has to be a pointer type because a missing key
// gives nullptr.
template <class Key, class T>
T find(const std::vector<std::pair<Key, T>>& v, Key key) {
    for (const auto& [k, value] : v)
        if (k == key) return value;
    return nullptr;
}

}  // namespace

void WindowRegistry::close() {
    // From here open() is false and backend() throws, while removals and flushAll still work on
    // the empty lists.
    backend_ = nullptr;
    windows_.clear();
    timers_.clear();
    dirty_.clear();
}

Backend& WindowRegistry::backend() const {
    if (!backend_) throw std::logic_error("no runtime is running");
    return *backend_;
}

void WindowRegistry::addWindow(HWND hwnd, Canvas* canvas) { windows_.emplace_back(hwnd, canvas); }
void WindowRegistry::removeWindow(HWND hwnd) { eraseKey(windows_, hwnd); }
Canvas* WindowRegistry::window(HWND hwnd) const { return find(windows_, hwnd); }

void WindowRegistry::addTimer(int timerId, Timer* timer) { timers_.emplace_back(timerId, timer); }
void WindowRegistry::removeTimer(int timerId) { eraseKey(timers_, timerId); }
Timer* WindowRegistry::timer(int timerId) const { return find(timers_, timerId); }

void WindowRegistry::markDirty(Canvas* canvas) {
    // A canvas is queued once however often it changes, so one flush covers all its changes.
    if (std::find(dirty_.begin(), dirty_.end(), canvas) == dirty_.end()) dirty_.push_back(canvas);
}

// Removes by object rather than by handle, clearing the canvas from both the queue and the window
// list.
void WindowRegistry::forget(Canvas* canvas) {
    dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), canvas), dirty_.end());
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const auto& e) { return e.second == canvas; }),
                   windows_.end());
}

void WindowRegistry::flushAll() {
    std::vector<Canvas*> batch;
    // The queue is emptied before the loop, so a canvas marked during a flush waits for the next
    // call and cannot disturb this iteration.
    batch.swap(dirty_);
    for (Canvas* c : batch) c->flush();
}

}  // namespace tobarin
