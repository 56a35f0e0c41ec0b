#include "forms/Form3.h"

namespace tobarin {

FormSlot<Form3Class> Form3;

namespace {

FormDesign Form3Design() {
    FormDesign d;
    d.name = "Form3";
    d.caption = "Form3";
    d.borderStyle = vbBSNone;
    d.showInTaskbar = false;
    d.startUpPosition = vbStartUpWindowsDefault;
    return d;
}

}  // namespace

Form3Class::Form3Class() : Form(Form3Design()) {}

}  // namespace tobarin
