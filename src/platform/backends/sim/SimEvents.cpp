// Input, timers, loops and modal boxes of the in-memory window system. Nothing happens on its
// own: tests send input at once or queue it for the next pass of a loop, and scripts answer
// the modal boxes.
#include <algorithm>
#include <stdexcept>

#include "platform/backends/sim/SimBackend.h"

namespace tobarin {

namespace {

// A loop that has neither finished nor gone quiet after this many passes is a runaway script.
constexpr int kMaxLoopPasses = 100000;

}  // namespace

// ---- Input ---------------------------------------------------------------------------------

void SimBackend::deliverClick(PixelPoint screenPx, int button, int shift) {
    cursor_ = screenPx;
    const HWND target = windowFromPoint(screenPx);
    if (!target || windows_.at(target).foreign) return;
    ++activity_;
    if (!sink_) return;
    const Rect r = *screenRect(target);
    sink_->mouseDown(target, button, shift, screenPx.x - r.left, screenPx.y - r.top);
}

void SimBackend::click(PixelPoint screenPx, int button, int shift) {
    if (ended) return;
    deliverClick(screenPx, button, shift);
}

void SimBackend::requestClose(HWND window) {
    if (ended) return;
    const SimWindow& w = live(window);
    if (w.parent || w.foreign) throw std::logic_error("close requests go to the game's top-level windows");
    ++activity_;
    if (sink_) sink_->closeRequested(window);
}

void SimBackend::destroyFromOutside(HWND window) {
    if (ended) return;
    SimWindow& w = live(window);
    if (w.parent || w.foreign) throw std::logic_error("only the game's top-level windows are destroyed from outside");
    w.visible = false;
    w.destroyedOutside = true;
    ++activity_;
    if (sink_) sink_->windowDestroyed(window);
}

void SimBackend::pressKey(HWND window, int key) {
    if (ended) return;
    if (live(window).foreign) throw std::logic_error("keys to a foreign window are not reported");
    ++activity_;
    if (sink_) sink_->keyDown(window, key);
}

void SimBackend::startAgain() {
    if (ended) return;
    ++activity_;
    if (sink_) sink_->startedAgain();
}

void SimBackend::enqueue(QueuedEvent event) {
    if (ended) return;
    event.seq = nextSeq_++;
    queue_.push_back(event);
    ++activity_;
}

void SimBackend::queueClick(PixelPoint screenPx, int button, int shift) {
    enqueue({.type = QueuedEvent::Type::Click, .point = screenPx, .button = button, .shift = shift});
}

void SimBackend::queueClose(HWND window) { enqueue({.type = QueuedEvent::Type::Close, .window = window}); }

void SimBackend::queueKey(HWND window, int key) {
    enqueue({.type = QueuedEvent::Type::Key, .window = window, .key = key});
}

void SimBackend::queueTick() { enqueue({.type = QueuedEvent::Type::Tick}); }

void SimBackend::deliver(const QueuedEvent& event) {
    // A queued event for a window destroyed in the meantime is dropped, as the system drops
    // messages posted to a window that is gone.
    switch (event.type) {
        case QueuedEvent::Type::Click:
            deliverClick(event.point, event.button, event.shift);
            break;
        case QueuedEvent::Type::Close:
            if (window(event.window)) requestClose(event.window);
            break;
        case QueuedEvent::Type::Key:
            if (window(event.window)) pressKey(event.window, event.key);
            break;
        case QueuedEvent::Type::Tick:
            tick();
            break;
    }
}

// Delivers the events queued before the pass began, oldest first. Events that handlers queue
// meanwhile wait for the next pass; a nested pass takes the older ones first, keeping the order.
bool SimBackend::deliverPass() {
    const std::uint64_t end = nextSeq_;
    bool delivered = false;
    while (!ended && !queue_.empty() && queue_.front().seq < end) {
        const QueuedEvent event = queue_.front();
        queue_.pop_front();
        deliver(event);
        delivered = true;
    }
    return delivered;
}

// ---- Timers --------------------------------------------------------------------------------

int SimBackend::startTimer(int intervalMs) {
    if (intervalMs <= 0) throw std::logic_error("a timer needs a positive interval");
    timers_.push_back({nextTimer_, intervalMs});
    return nextTimer_++;
}

void SimBackend::stopTimer(int timerId) {
    std::erase_if(timers_, [timerId](const TimerState& t) { return t.id == timerId; });
}

std::vector<int> SimBackend::activeTimers() const {
    std::vector<int> ids;
    for (const TimerState& t : timers_) ids.push_back(t.id);
    return ids;
}

int SimBackend::timerInterval(int timerId) const {
    for (const TimerState& t : timers_)
        if (t.id == timerId) return t.intervalMs;
    return 0;
}

void SimBackend::tick() {
    if (ended) return;
    // Handlers may stop or start timers: fire the ones active now, unless stopped meanwhile.
    for (int id : activeTimers()) {
        if (ended) return;
        if (timerInterval(id) == 0) continue;
        ++activity_;
        if (sink_) sink_->timerFired(id);
    }
}

// ---- Loops and time ------------------------------------------------------------------------

void SimBackend::processPendingEvents() {
    ++processCount;
    deliverPass();
}

void SimBackend::sleepMs(int ms) {
    sleeps.push_back(ms);
    clockMs += std::max(ms, 0);
}

void SimBackend::runLoopUntil(const std::function<bool()>& done) {
    ++modalLoops;
    for (int pass = 0; pass < kMaxLoopPasses; ++pass) {
        const std::uint64_t before = activity_;
        deliverPass();
        if (done()) return;
        if (modalScript) modalScript(*this);
        if (done()) return;
        if (activity_ == before) throw std::logic_error("modal loop would block forever");
    }
    throw std::logic_error("modal loop did not finish");
}

// ---- Modal boxes ---------------------------------------------------------------------------

int SimBackend::messageBox(const std::string& text, const std::string& title, int style) {
    const MessageBoxCall call{text, title, style};
    messageBoxes.push_back(call);
    if (!answerMessageBox) throw std::logic_error("unexpected message box: " + text);
    const int answer = answerMessageBox(call);
    const bool valid = style == vbYesNo ? (answer == vbYes || answer == vbNo) : answer == vbOK;
    if (!valid) throw std::logic_error("no such button in message box: " + text);
    return answer;
}

int SimBackend::popupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) {
    popupMenus.push_back({entries, screenPx});
    const int chosen = choosePopupItem ? choosePopupItem(entries) : -1;
    if (chosen == -1) return -1;
    const bool selectable = chosen >= 0 && chosen < static_cast<int>(entries.size()) && entries[chosen].enabled &&
                            entries[chosen].caption != "-";
    if (!selectable) throw std::logic_error("popup menu entry cannot be chosen: " + std::to_string(chosen));
    return chosen;
}

void SimBackend::endProgram() {
    ended = true;
    throw ProgramEnded{};
}

}  // namespace tobarin
