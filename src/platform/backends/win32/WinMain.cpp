// The program's entry on Windows. A GUI program built with -municode starts here with the
// command line in UTF-16; the game's own main (src/main.cpp, compiled as tobarinMain for this
// build) gets it as UTF-8, as on Linux.
#include "platform/backends/win32/Win32Api.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/win32/Utf16.h"

int tobarinMain(int argc, char** argv);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i) arguments.push_back(tobarin::toUtf8(__wargv[i]));
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return tobarinMain(static_cast<int>(arguments.size()), argv.data());
}
