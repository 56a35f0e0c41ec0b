#include "platform/backends/DesktopBackend.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backends/qt/QtBackend.h"
#include "platform/backends/qt/QtConnectionLoss.h"
#include "platform/backends/qt/QtStartUpPrefetch.h"
#include "platform/backends/qt/x11/X11GameSelection.h"
#include "platform/backends/qt/x11/X11Services.h"

namespace tobarin {

namespace {

// "-display NAME", as X programs take it: the backend's own connection and Qt's both go there.
void useDisplayOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0) qputenv("DISPLAY", argv[i + 1]);
}

// Says why the game cannot start on this display and leaves.
[[noreturn]] void noDisplay() {
    std::fputs("tobarin: cannot open the X display; set DISPLAY or start an X server\n", stderr);
    std::exit(1);
}

// The environment Qt starts in. The backend talks to the X server beside Qt, so Qt must use it
// too. On a scaled desktop Qt scales the whole game by the desktop's factor rounded to a whole
// number (Xft.dpi 192: 2), so that every stored pixel shape still fits its picture.
void setQtEnvironment() {
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
        qunsetenv(name);
    // Qt's own UNIX event dispatcher instead of GLib's: nothing of the game runs on a GLib main
    // loop (the portal and KWin calls go through Qt DBus), and each wake-up of a running attempt's
    // tick costs less without GLib's sources around Qt's.
    qputenv("QT_NO_GLIB", "1");
}

}  // namespace

std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv) {
    useDisplayOption(argc, argv);
    // Every change of the environment comes before the threads below start reading it.
    setQtEnvironment();
    // The backend's own connection opens beside the claim and Qt's start.
    auto opening = X11Services::openBeside();
    std::unique_ptr<X11GameSelection> selection;
    const auto claim = X11GameSelection::claim(selection);
    if (claim != X11GameSelection::Outcome::Claimed) opening.get();
    if (claim == X11GameSelection::Outcome::NoDisplay) noDisplay();
    if (claim == X11GameSelection::Outcome::OtherRuns) {
        std::fputs("tobarin: the game already runs on this display; it was asked to greet again\n", stderr);
        std::exit(0);
    }
    // Fonts and the session bus get ready beside the rest of the start.
    auto prefetch = std::make_unique<QtStartUpPrefetch>();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    auto app = std::make_unique<QApplication>(argc, argv);
    prefetch->connectSessionBus();
    auto x11 = opening.get();
    if (!x11) noDisplay();
    // Qt installs its own handler while it connects; ours replaces it for the whole process.
    X11Services::installTolerantErrorHandler();
    installConnectionLossHandling();
    auto backend = std::make_unique<QtBackend>(std::move(app), std::move(x11));
    backend->holdGameSelection(std::move(selection));
    backend->holdStartUpPrefetch(std::move(prefetch));
    return backend;
}

}  // namespace tobarin
