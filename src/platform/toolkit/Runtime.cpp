/*
 * Turns backend events into handler calls and decides when unloaded forms may be deleted. An event
 * method first checks that the event may run, finds its target and goes through dispatch, which
 * raises dispatchDepth_, ends the program on a standard exception and otherwise flushes the
 * changed surfaces. Forms unloaded meanwhile wait in retired_ until the depth is back to zero.
 * start has to come before get, and stop empties the slots before it deletes the instance.
 */
#include "platform/toolkit/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <stdexcept>

#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"

namespace tobarin {

namespace {

Runtime* current = nullptr;

// Counts a handler or loop in progress for as long as it runs.
class Busy {
public:
    explicit Busy(Runtime& rt) : rt_(rt) { rt_.enter(); }
    ~Busy() { rt_.leave(); }
    // A copy would call leave twice for one enter.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Runtime& rt_;
};

// An item that is not in the list changes nothing, so formUnloaded and popModal may both remove
// the same modal form.
template <class T>
void erase(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

}  // namespace

Runtime::Runtime(Backend& backend, std::string title)
    : windows_(std::make_shared<WindowRegistry>(backend)), title_(std::move(title)) {
    backend.setEventSink(this);
}

Runtime::~Runtime() {
    windows_->backend().setEventSink(nullptr);
    // A form can outlast the runtime; the closed registry is what it checks before using runtime_.
    windows_->close();
}

void Runtime::start(Backend& backend, std::string title) {
    if (current) throw std::logic_error("a runtime is already running");
    current = new Runtime(backend, std::move(title));
}

void Runtime::stop() {
    if (!current) return;
    // Drop every loaded form without its handlers: the program is simply gone.
    for (FormSlotBase* slot : FormSlotBase::all()) {
        if (Form* f = slot->current()) {
            // discard comes first because it skips Form_QueryUnload, which could refuse.
            f->discard();
            slot->release();
        }
    }
    // Forms still held back by a handler in progress go now, before the runtime they refer to.
    current->retired_.clear();
    delete current;
    current = nullptr;
}

bool Runtime::running() { return current != nullptr; }

Runtime& Runtime::get() {
    if (!current) throw std::logic_error("no runtime is running");
    return *current;
}

void Runtime::formLoaded(Form* form) { forms_.push_back(form); }
void Runtime::formUnloaded(Form* form) {
    erase(forms_, form);
    erase(modal_, form);
}

void Runtime::retire(std::unique_ptr<Form> form) {
    retired_.push_back(std::move(form));
    // With no handler in progress the form is deleted at once, so the caller must not use it after
    // this call.
    if (dispatchDepth_ == 0) collectRetired();
}

void Runtime::leave() {
    if (--dispatchDepth_ == 0) collectRetired();
}

void Runtime::collectRetired() {
    while (!retired_.empty()) {
        std::vector<std::unique_ptr<Form>> batch;
        // A form's destructor may retire another form. The swap lets that one land in an empty
        // retired_ instead of the vector being cleared, and the loop then picks it up.
        batch.swap(retired_);
        batch.clear();
    }
}

void Runtime::pushModal(Form* form) { modal_.push_back(form); }
void Runtime::popModal(Form* form) { erase(modal_, form); }

int Runtime::messageBox(const std::string& prompt, int buttons) {
    flushAll();
    return backend().messageBox(prompt, title_, buttons);
}

void Runtime::end() {
    // Set first so that events arriving while the backend shuts down are dropped.
    ended_ = true;
    backend().endProgram();
    std::terminate();  // a backend's endProgram never returns
}

int Runtime::showCursor(bool show) {
    const int before = cursorCount_;
    cursorCount_ += show ? 1 : -1;
    // The backend is told only when the count crosses zero. Two hides from 0 give -2 and one call;
    // the pointer returns at the second show, when the count is 0 again.
    if (before >= 0 && cursorCount_ < 0) backend().setPointerVisible(false);
    if (before < 0 && cursorCount_ >= 0) backend().setPointerVisible(true);
    return cursorCount_;
}

float Runtime::rnd() {
    if (random_) return random_();
    static std::mt19937 generator{std::random_device{}()};
    // 24 random bits make every float in [0, 1) reachable and 1.0 impossible.
    return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
}

bool Runtime::acceptsInput(HWND window) const {
    if (ended_) return false;
    // Just the innermost modal form counts, so an outer modal form waits as well.
    return modal_.empty() || modal_.back()->ownsWindow(window);
}

Form* Runtime::loadedForm(HWND window) const {
    for (Form* f : forms_)
        if (f->existingHandle() == window) return f;
    return nullptr;
}

template <class Handler>
void Runtime::dispatch(Handler&& handler) {
    // busy lives past the flush below, so forms the handler unloaded are deleted after it.
    Busy busy(*this);
    try {
        handler();
    } catch (const std::exception& error) {
        runTimeError(error);
    }
    flushAll();
}

void Runtime::runTimeError(const std::exception& error) {
    // The error goes to stderr and into a message box; then the program ends, and no handler runs
    // after it.
    std::fprintf(stderr, "tobarin: run-time error: %s\n", error.what());
    messageBox(std::string("Run-time error:\n\n") + error.what(), vbOKOnly);
    end();
}

void Runtime::mouseDown(HWND window, int button, int shift, int x, int y) {
    if (!acceptsInput(window)) return;
    Canvas* target = windows_->window(window);
    if (!target) return;
    dispatch([&] { target->handleMouseDown(button, shift, x, y); });
}

void Runtime::closeRequested(HWND window) {
    if (!acceptsInput(window)) return;
    if (Form* f = loadedForm(window)) dispatch([&] { f->unloadNow(vbFormControlMenu); });
}

void Runtime::windowDestroyed(HWND window) {
    if (ended_) return;
    if (Form* f = loadedForm(window)) dispatch([&] { f->unloadNow(vbAppTaskManager); });
}

void Runtime::keyDown(HWND window, int key) {
    if (!acceptsInput(window)) return;
    if (Form* f = loadedForm(window)) dispatch([&] { f->keyDown(key); });
}

void Runtime::timerFired(int timerId) {
    if (ended_) return;
    Timer* timer = windows_->timer(timerId);
    // A late tick whose id is no longer registered, or whose timer has been disabled, is dropped
    // here.
    if (!timer || !timer->enabled() || !timer->onTimer) return;
    dispatch([timer] { timer->onTimer(); });
}

void Runtime::startedAgain() {
    if (ended_ || dispatchDepth_ > 0 || !modal_.empty() || !startedAgainHandler_) return;
    dispatch(startedAgainHandler_);
}

}  // namespace tobarin
