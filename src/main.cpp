// The program: the launcher is the start-up form, and everything after its load happens in
// event handlers until one of them ends the program.
#include <exception>

#include "platform/backends/DesktopBackend.h"
#include "forms/Form1.h"
#include "platform/toolkit/Toolkit.h"

int main(int argc, char** argv) {
    using namespace tobarin;
    auto backend = createDesktopBackend(argc, argv);
    Runtime::start(*backend);
    try {
        StartUp(Form1);
        RunEventLoop();
    } catch (const std::exception& error) {
        Runtime::get().runTimeError(error);
    }
}
