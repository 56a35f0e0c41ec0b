// The forms toolkit as the game uses it: forms and controls, the screen, the clipboard, the
// application, message boxes, event processing, random numbers and ending the program.
#pragma once

#include <string>

#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Form.h"
#include "platform/base/Image.h"
#include "platform/base/Numbers.h"
#include "platform/toolkit/Runtime.h"
#include "platform/base/WinTypes.h"

namespace tobarin {

// Loads the start-up form (running its Load) and shows it.
template <class T>
void StartUp(FormSlot<T>& form) {
    form->Show();
}
// Runs the event loop for good: the program then ends only through End.
[[noreturn]] void RunEventLoop();

void Unload(Form& form);
// Dispatches pending events (timer ticks included) once, then returns.
void DoEvents();
// A modal box; no caption of its own shows the program's title. Answers vbOK, vbYes or vbNo.
int MsgBox(const std::string& prompt, int buttons = vbOKOnly);
// Uniform in [0, 1), single precision.
float Rnd();
// Ends the program at once; no handler runs afterwards.
[[noreturn]] void End();
// The loaded forms, in load order.
std::vector<Form*> Forms();

namespace Screen {
float Width();   // twips
float Height();  // twips
float TwipsPerPixelX();
float TwipsPerPixelY();
}  // namespace Screen

namespace Clipboard {
void Clear();
Picture GetData();  // null when no bitmap is on the clipboard
}  // namespace Clipboard

namespace App {
std::string Path();     // the executable's directory, no trailing separator unless it is the root
std::string EXEName();  // the executable's file name without its extension
std::string Title();
char PathSeparator();
}  // namespace App

}  // namespace tobarin
