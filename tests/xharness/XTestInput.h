// Input as a user gives it, through the XTEST extension, on an X connection the caller owns:
// pointer motion, buttons and keys. Each call sends its requests and then, as the caller chose,
// flushes them or waits until the server has carried them out.
#pragma once

#include <string>

struct _XDisplay;

namespace tobarin::xharness {

class XTestInput {
public:
    enum class Delivery { Flush, Sync };
    XTestInput(_XDisplay* display, Delivery delivery) : display_(display), delivery_(delivery) {}

    // Whether the server offers XTEST at all.
    static bool available(_XDisplay* display);

    void moveTo(int x, int y);
    void button(int number, bool press);
    void click(int number);  // press and release, back to back
    // Keys by keysym (XK_Return) or by its name ("Return", "Escape", "a"); unknown keys send nothing.
    void key(unsigned long keysym, bool press);
    void key(const std::string& keysymName, bool press);
    void pressKey(unsigned long keysym);  // press and release

private:
    void deliver();
    _XDisplay* display_;
    Delivery delivery_;
};

}  // namespace tobarin::xharness
