/*
 * Defines the shared Form3 slot and a borderless design kept off the taskbar, which the
 * constructor hands to Form unchanged.
 */
#include "forms/Form3.h"

namespace tobarin {

FormSlot<Form3Class> Form3;

namespace {

FormDesign Form3Design() {
    return {.name = "Form3",
            .caption = "Form3",
            .borderStyle = vbBSNone,
            .showInTaskbar = false,
            .startUpPosition = vbStartUpWindowsDefault};
}

}  // namespace

Form3Class::Form3Class() : Form(Form3Design()) {}

}  // namespace tobarin
