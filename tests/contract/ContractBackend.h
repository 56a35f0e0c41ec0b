// What a backend brings to the backend contract suite (BackendContract.h): the backend itself
// and the few things only its own window system can do for a test (another program's window,
// the pixel the screen shows, input as a user gives it, waiting for the system to catch up).
// A new backend joins the suite by implementing this and instantiating the suite with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backends/Backend.h"

namespace tobarin::contract {

class ContractBackend {
public:
    virtual ~ContractBackend() = default;

    // Why the backend cannot run here (no X server, no Wine ...); empty when it can.
    virtual std::string unavailable() { return {}; }
    virtual Backend& backend() = 0;

    // Another program's top-level window, shown above every window made so far and filled with
    // rgb (0xRRGGBB); gone again with destroyForeignWindow or at the end of the test.
    virtual HWND foreignWindow(const Rect& screenPx, std::uint32_t rgb) = 0;
    virtual void destroyForeignWindow(HWND window) = 0;

    // Lets the window system carry out what it was asked until the condition holds; false when it
    // never does. A backend that does everything at once checks the condition once.
    virtual bool settle(const std::function<bool()>& condition) = 0;
    // What the screen shows at a point now, 0xRRGGBB.
    virtual std::uint32_t screenPixel(PixelPoint screenPx) = 0;

    // The user moves the pointer, or presses and releases a button (vbLeftButton, vbRightButton)
    // at a point. The events reach the backend's sink from inside settle.
    virtual void movePointer(PixelPoint screenPx) = 0;
    virtual void click(PixelPoint screenPx, int button) = 0;
    // The user presses and releases a key (Key::Return, Key::Escape, Key::Space); it goes to the
    // window with the keyboard focus.
    virtual void pressKey(int key) = 0;
    // The user asks a top-level window of ours to close, as its close button does.
    virtual void requestClose(HWND window) = 0;
    // Whether the pointer is drawn on the screen at the point it was moved to.
    virtual bool pointerShown(PixelPoint screenPx) = 0;

    // Runs the loop timers fire in until done() holds.
    virtual void runTimersUntil(const std::function<bool()>& done) = 0;
};

}  // namespace tobarin::contract
