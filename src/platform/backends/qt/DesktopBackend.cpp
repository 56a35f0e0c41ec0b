#include "platform/backends/qt/DesktopBackend.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/qt/QtBackend.h"
#include "platform/backends/qt/QtConnectionLoss.h"
#include "platform/backends/qt/x11/X11GameSelection.h"
#include "platform/backends/qt/x11/X11Services.h"

namespace tobarin {

std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv) {
    auto x11 = X11Services::open();
    std::unique_ptr<X11GameSelection> selection;
    const auto claim = x11 ? X11GameSelection::claim(selection) : X11GameSelection::Outcome::NoDisplay;
    if (claim == X11GameSelection::Outcome::NoDisplay) {
        std::fputs("tobarin: cannot open the X display; set DISPLAY or start an X server\n", stderr);
        std::exit(1);
    }
    if (claim == X11GameSelection::Outcome::OtherRuns) {
        std::fputs("tobarin: the game already runs on this display; it was asked to greet again\n", stderr);
        std::exit(0);
    }
    // The backend talks to the X server beside Qt, so Qt must use it too; and every size the core
    // gives is in device pixels, which Qt's own scaling would change.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    auto app = std::make_unique<QApplication>(argc, argv);
    // Qt installs its own handler while it connects; ours replaces it for the whole process.
    X11Services::installTolerantErrorHandler();
    installConnectionLossHandling();
    auto backend = std::make_unique<QtBackend>(std::move(app), std::move(x11));
    backend->holdGameSelection(std::move(selection));
    return backend;
}

}  // namespace tobarin
