#include "platform/toolkit/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <stdexcept>

#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"
#include "platform/toolkit/Toolkit.h"

namespace tobarin {

namespace {

Runtime* current = nullptr;

// Counts a handler or loop in progress for as long as it runs.
class Busy {
public:
    explicit Busy(Runtime& rt) : rt_(rt) { rt_.enter(); }
    ~Busy() { rt_.leave(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Runtime& rt_;
};

template <class T>
void eraseKey(std::vector<std::pair<HWND, T>>& v, HWND key) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.first == key; }), v.end());
}

}  // namespace

Runtime::Runtime(Backend& backend, std::string title) : backend_(backend), title_(std::move(title)) {
    backend_.setEventSink(this);
}

Runtime::~Runtime() { backend_.setEventSink(nullptr); }

void Runtime::start(Backend& backend, std::string title) {
    if (current) throw std::logic_error("a runtime is already running");
    current = new Runtime(backend, std::move(title));
}

void Runtime::stop() {
    if (!current) return;
    // Drop every loaded form without its handlers: the program is simply gone.
    for (FormSlotBase* slot : FormSlotBase::all()) {
        if (Form* f = slot->current()) {
            f->discard();
            slot->release();
        }
    }
    current->retired_.clear();
    delete current;
    current = nullptr;
}

bool Runtime::running() { return current != nullptr; }

Runtime& Runtime::get() {
    if (!current) throw std::logic_error("no runtime is running");
    return *current;
}

void Runtime::registerCanvas(HWND hwnd, Canvas* canvas) { canvases_.emplace_back(hwnd, canvas); }
void Runtime::unregisterCanvas(HWND hwnd) { eraseKey(canvases_, hwnd); }
Canvas* Runtime::canvas(HWND hwnd) const {
    for (const auto& [h, c] : canvases_)
        if (h == hwnd) return c;
    return nullptr;
}

void Runtime::registerTimer(int timerId, Timer* timer) { timers_.emplace_back(timerId, timer); }
void Runtime::unregisterTimer(int timerId) { eraseKey(timers_, timerId); }

void Runtime::formLoaded(Form* form) { forms_.push_back(form); }
void Runtime::formUnloaded(Form* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    modal_.erase(std::remove(modal_.begin(), modal_.end(), form), modal_.end());
}

void Runtime::retire(std::unique_ptr<Form> form) {
    retired_.push_back(std::move(form));
    if (dispatchDepth_ == 0) collectRetired();
}

void Runtime::leave() {
    if (--dispatchDepth_ == 0) collectRetired();
}

void Runtime::collectRetired() {
    while (!retired_.empty()) {
        std::vector<std::unique_ptr<Form>> batch;
        batch.swap(retired_);
        batch.clear();
    }
}

void Runtime::pushModal(Form* form) { modal_.push_back(form); }
void Runtime::popModal(Form* form) {
    modal_.erase(std::remove(modal_.begin(), modal_.end(), form), modal_.end());
}

void Runtime::markDirty(Canvas* canvas) {
    if (std::find(dirty_.begin(), dirty_.end(), canvas) == dirty_.end()) dirty_.push_back(canvas);
}
void Runtime::forgetCanvas(Canvas* canvas) {
    dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), canvas), dirty_.end());
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [&](const auto& e) { return e.second == canvas; }),
                    canvases_.end());
}

void Runtime::flushAll() {
    std::vector<Canvas*> batch;
    batch.swap(dirty_);
    for (Canvas* c : batch) c->flush();
}

int Runtime::showCursor(bool show) {
    const int before = cursorCount_;
    cursorCount_ += show ? 1 : -1;
    if (before >= 0 && cursorCount_ < 0) backend_.setPointerVisible(false);
    if (before < 0 && cursorCount_ >= 0) backend_.setPointerVisible(true);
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
    if (modal_.empty()) return true;
    const Form* top = modal_.back();
    if (window == top->existingHandle()) return true;
    for (const auto& box : top->pictureBoxes())
        if (box->existingHandle() == window) return true;
    return false;
}

template <class Handler>
void Runtime::dispatch(Handler&& handler) {
    Busy busy(*this);
    try {
        handler();
    } catch (const std::exception& error) {
        runTimeError(error);
    }
    flushAll();
}

void Runtime::runTimeError(const std::exception& error) {
    // As the platform does it: the error is shown, then the program ends.
    std::fprintf(stderr, "tobarin: run-time error: %s\n", error.what());
    MsgBox(std::string("Run-time error:\n\n") + error.what(), vbOKOnly);
    End();
}

void Runtime::mouseDown(HWND window, int button, int shift, int x, int y) {
    if (!acceptsInput(window)) return;
    Canvas* target = canvas(window);
    if (!target) return;
    dispatch([&] { target->handleMouseDown(button, shift, x, y); });
}

void Runtime::closeRequested(HWND window) {
    if (!acceptsInput(window)) return;
    for (Form* f : forms_) {
        if (f->existingHandle() == window) {
            dispatch([&] { f->unloadNow(vbFormControlMenu); });
            return;
        }
    }
}

void Runtime::keyDown(HWND window, int key) {
    if (!acceptsInput(window)) return;
    for (Form* f : forms_) {
        if (f->existingHandle() == window) {
            dispatch([&] { f->keyDown(key); });
            return;
        }
    }
}

void Runtime::timerFired(int timerId) {
    if (ended_) return;
    for (const auto& entry : timers_) {
        if (entry.first == timerId) {
            Timer* timer = entry.second;
            if (!timer->enabled() || !timer->onTimer) return;
            dispatch([timer] { timer->onTimer(); });
            return;
        }
    }
}

void Runtime::startedAgain() {
    if (ended_ || dispatchDepth_ > 0 || !modal_.empty() || !startedAgainHandler_) return;
    dispatch(startedAgainHandler_);
}

}  // namespace tobarin
