// The running program as a dispatcher: it takes the backend's events and runs the handler of
// the form, box or timer they belong to, keeps the loaded forms and the modal policy, and
// deletes unloaded forms only once no handler runs. The windows themselves are handed the
// backend and the window registry (WindowRegistry) when they are made. One runtime is current
// at a time; the toolkit's free functions (MsgBox, Rnd, Screen, WinApi ...) reach it as the
// program's one instance.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/Backend.h"
#include "platform/toolkit/WindowRegistry.h"

namespace tobarin {

class Form;

class Runtime final : public BackendEvents {
public:
    // Makes a runtime current on the backend (which must outlive it).
    static void start(Backend& backend, std::string title = "Tobarin");
    // Drops every loaded form without running its handlers and forgets the backend.
    static void stop();
    static bool running();
    static Runtime& get();

    Backend& backend() { return windows_->backend(); }
    WindowRegistry& windows() { return *windows_; }
    const std::shared_ptr<WindowRegistry>& sharedWindows() const { return windows_; }
    const std::string& title() const { return title_; }

    // Loaded forms, in load order.
    const std::vector<Form*>& loadedForms() const { return forms_; }
    void formLoaded(Form* form);
    void formUnloaded(Form* form);
    void retire(std::unique_ptr<Form> form);

    // Modal forms: while one is open, input to other windows is dropped.
    void pushModal(Form* form);
    void popModal(Form* form);

    // Presents every surface that changed since the last flush.
    void flushAll() { windows_->flushAll(); }

    // Event handlers and nested loops in progress; unloaded forms are deleted only when
    // none is, so no handler ever runs on a deleted form.
    void enter() { ++dispatchDepth_; }
    void leave();
    bool ended() const { return ended_; }

    // A modal message box titled with the program's title.
    int messageBox(const std::string& prompt, int buttons);
    // Ends the program at once; no handler runs afterwards.
    [[noreturn]] void end();

    // The pointer's display counter: the pointer shows while it is 0 or more.
    int showCursor(bool show);
    int cursorCount() const { return cursorCount_; }

    // Uniform numbers in [0, 1). Seeded once from a real source of randomness unless a test
    // gives its own source.
    float rnd();
    void setRandomSource(std::function<float()> source) { random_ = std::move(source); }

    // What the program does when it is started again while it runs (see startedAgain).
    void setStartedAgainHandler(std::function<void()> handler) { startedAgainHandler_ = std::move(handler); }

    // A run-time error (an exception out of a handler): shown in a message box, then the end.
    [[noreturn]] void runTimeError(const std::exception& error);

    // BackendEvents.
    void mouseDown(HWND window, int button, int shift, int x, int y) override;
    void closeRequested(HWND window) override;
    // A form whose window another program destroyed is unloaded (vbAppTaskManager), whatever
    // box is open: its window is gone, and a form without one would answer nothing.
    void windowDestroyed(HWND window) override;
    void keyDown(HWND window, int key) override;
    void timerFired(int timerId) override;
    // Runs the handler only between handlers: inside one (a menu, a box, an attempt's set-up,
    // a balloon being built) the game is busy and the request is dropped.
    void startedAgain() override;

private:
    Runtime(Backend& backend, std::string title);
    ~Runtime() override;
    bool acceptsInput(HWND window) const;
    Form* loadedForm(HWND window) const;
    // Runs one dispatched event's handler; a run-time error in it ends the program.
    template <class Handler>
    void dispatch(Handler&& handler);
    void collectRetired();

    std::shared_ptr<WindowRegistry> windows_;
    std::string title_;
    std::vector<Form*> forms_;
    std::vector<Form*> modal_;
    std::vector<std::unique_ptr<Form>> retired_;
    int dispatchDepth_ = 0;
    int cursorCount_ = 0;
    bool ended_ = false;
    std::function<float()> random_;
    std::function<void()> startedAgainHandler_;
};

}  // namespace tobarin
