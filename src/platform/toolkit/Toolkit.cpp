#include "platform/toolkit/Toolkit.h"

#include <exception>

namespace tobarin {

void RunEventLoop() {
    Runtime& rt = Runtime::get();
    rt.flushAll();
    rt.backend().runLoopUntil([] { return false; });
    End();
}

void Unload(Form& form) { form.unloadNow(vbFormCode); }

void DoEvents() {
    Runtime& rt = Runtime::get();
    rt.flushAll();
    rt.enter();
    try {
        rt.backend().processPendingEvents();
    } catch (...) {
        rt.leave();
        throw;
    }
    rt.leave();
    rt.flushAll();
}

int MsgBox(const std::string& prompt, int buttons) {
    Runtime& rt = Runtime::get();
    rt.flushAll();
    return rt.backend().messageBox(prompt, rt.title(), buttons);
}

float Rnd() { return Runtime::get().rnd(); }

void End() {
    Runtime& rt = Runtime::get();
    rt.markEnded();
    rt.backend().endProgram();
    std::terminate();  // a backend's endProgram never returns
}

std::vector<Form*> Forms() { return Runtime::get().loadedForms(); }

namespace Screen {
float TwipsPerPixelX() { return static_cast<float>(Runtime::get().backend().screenMetrics().twipsPerPixelX); }
float TwipsPerPixelY() { return static_cast<float>(Runtime::get().backend().screenMetrics().twipsPerPixelY); }
float Width() {
    const ScreenMetrics m = Runtime::get().backend().screenMetrics();
    return static_cast<float>(m.widthPx * m.twipsPerPixelX);
}
float Height() {
    const ScreenMetrics m = Runtime::get().backend().screenMetrics();
    return static_cast<float>(m.heightPx * m.twipsPerPixelY);
}
}  // namespace Screen

namespace Clipboard {
void Clear() { Runtime::get().backend().clearClipboard(); }
Picture GetData() { return Runtime::get().backend().clipboardBitmap(); }
}  // namespace Clipboard

namespace App {
namespace {
std::string exePath() { return Runtime::get().backend().executablePath(); }
}  // namespace

char PathSeparator() {
    const std::string p = exePath();
    return (p.find('/') == std::string::npos && p.find('\\') != std::string::npos) ? '\\' : '/';
}

std::string Path() {
    const std::string p = exePath();
    const char sep = PathSeparator();
    const std::size_t cut = p.find_last_of(sep);
    if (cut == std::string::npos) return ".";
    std::string dir = p.substr(0, cut);
    // The root keeps its separator ("/" or "C:\"), any other directory has none at its end.
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += sep;
    return dir;
}

std::string EXEName() {
    const std::string p = exePath();
    const std::size_t cut = p.find_last_of(PathSeparator());
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string Title() { return Runtime::get().title(); }
}  // namespace App

}  // namespace tobarin
