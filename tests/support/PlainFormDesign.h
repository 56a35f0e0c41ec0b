// A borderless form of the given name, off the taskbar, on white: the test forms the toolkit's
// and the scaled surfaces' cases build on.
#pragma once

#include <string>

#include "platform/toolkit/Toolkit.h"

namespace tobarin::test_support {

inline FormDesign plain(const std::string& name) {
    FormDesign d;
    d.name = name;
    d.caption = name;
    d.borderStyle = vbBSNone;
    d.showInTaskbar = false;
    d.backColor = RGB(255, 255, 255);
    return d;
}

}  // namespace tobarin::test_support
