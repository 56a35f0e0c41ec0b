// The program: the launcher is the start-up form, and everything after its load happens in
// event handlers until one of them ends the program. The command line is answered first, without
// a display.
#include <cstdio>
#include <cstring>
#include <exception>

#include "forms/Form1.h"
#include "forms/LauncherBalloon.h"
#include "platform/backends/DesktopBackend.h"
#include "platform/toolkit/Toolkit.h"

namespace {

constexpr const char* kUsage =
    "Usage: tobarin [--help | --version]\n"
    "\n"
    "A swim ring sits in the bottom-left corner of the desktop. Click it: the screen freezes, the\n"
    "pointer hides, and a watermelon lies somewhere in the top-left quarter; strike it blind.\n"
    "A right click during an attempt gives one hint; a right click on the ring shows the record.\n"
    "\n"
    "  -h, --help       print this help and exit\n"
    "      --version    print the version and exit\n"
    "  -display NAME    the X display to show on, instead of $DISPLAY\n";

// The exit status once the arguments are answered, or -1 when there are none but the display to
// show on: then the game runs.
int answerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // As X programs take it; the desktop backend connects to that display.
        if (std::strcmp(argv[i], "-display") == 0) {
            if (++i < argc) continue;
            std::fprintf(stderr, "tobarin: option '-display' needs a display name\n%s", kUsage);
            return 2;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("tobarin " TOBARIN_VERSION "\n", stdout);
            return 0;
        }
        std::fprintf(stderr, "tobarin: unknown option '%s'\n%s", argv[i], kUsage);
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tobarin;
    if (const int status = answerCommandLine(argc, argv); status >= 0) return status;
    auto backend = createDesktopBackend(argc, argv);
    Runtime::start(*backend);
    // A later start on the same display ends itself and asks this game to greet again.
    Runtime::get().setStartedAgainHandler(GreetAgain);
    try {
        StartUp(Form1);
        RunEventLoop();
    } catch (const std::exception& error) {
        Runtime::get().runTimeError(error);
    }
}
