/*
 * Gives the game plain functions that keep no state of their own and mostly pass each call to the
 * one runtime or its backend. Changed surfaces are flushed before the backend takes over event
 * handling, and DoEvents flushes again for whatever the handlers drew. Screen metrics and the
 * executable's path are read afresh on each call.
 */
#include "platform/toolkit/Toolkit.h"

#include <exception>

#include "platform/toolkit/Twips.h"

namespace tobarin {

namespace {
// The free functions act on the program's one runtime.
Runtime& program() { return Runtime::get(); }
Backend& backend() { return program().backend(); }
}  // namespace

void RunEventLoop() {
    Runtime& rt = program();
    rt.flushAll();
    // The condition is never true, so it cannot stop the loop; should the backend return anyway,
    // End() keeps the [[noreturn]] promise.
    rt.backend().runLoopUntil([] { return false; });
    End();
}

void Unload(Form& form) { form.unloadNow(vbFormCode); }

void DoEvents() {
    Runtime& rt = program();
    rt.flushAll();
    rt.enter();
    try {
        rt.backend().processPendingEvents();
    } catch (...) {
        // leave() has to match enter() when an exception passes through too; the closing flushAll
        // is then skipped.
        rt.leave();
        throw;
    }
    rt.leave();
    rt.flushAll();
}

int MsgBox(const std::string& prompt, int buttons) { return program().messageBox(prompt, buttons); }

float Rnd() { return program().rnd(); }

void End() { program().end(); }

std::vector<Form*> Forms() { return program().loadedForms(); }

namespace Screen {
float TwipsPerPixelX() { return TwipsScale::of(backend().screenMetrics()).perPixelX; }
float TwipsPerPixelY() { return TwipsScale::of(backend().screenMetrics()).perPixelY; }
float Width() { return ScreenWidthTwips(backend().screenMetrics()); }
float Height() { return ScreenHeightTwips(backend().screenMetrics()); }
}  // namespace Screen

namespace Clipboard {
void Clear() { backend().clearClipboard(); }
Picture GetData() { return backend().clipboardBitmap(); }
}  // namespace Clipboard

namespace App {
namespace {
std::string exePath() { return backend().executablePath(); }
}  // namespace

char PathSeparator() {
    const std::string p = exePath();
    // A backslash is chosen only when the path has no slash: C:\g\a.exe gives a backslash,
    // C:/g/a.exe or a bare name gives a slash.
    return (p.find('/') == std::string::npos && p.find('\\') != std::string::npos) ? '\\' : '/';
}

std::string Path() {
    const std::string p = exePath();
    const char sep = PathSeparator();
    const std::size_t cut = p.find_last_of(sep);
    if (cut == std::string::npos) return ".";
    // For /a.exe this is empty and for C:\a.exe it is C:, the two cases that get their separator
    // back below.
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
    // Only the last extension goes, so a.b.exe gives a.b; a name that merely starts with a dot is
    // kept whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string Title() { return program().title(); }
}  // namespace App

}  // namespace tobarin
