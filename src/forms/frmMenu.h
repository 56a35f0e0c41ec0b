// The popup menu's form: never shown, it holds the launcher's popup menu `mpop` with the streak
// record line, the About box and Exit. Closing it ends the program.
#pragma once

#include "platform/toolkit/Toolkit.h"

namespace tobarin {

class frmMenuClass : public Form {
public:
    frmMenuClass();

    MenuItem& mpop;
    MenuItem& m_hit;  // heading of the record line; no handler
    MenuItem& m_h;    // the record line; no handler
    MenuItem& SEP02;
    MenuItem& mver;  // About
    MenuItem& sep001;
    MenuItem& mend;  // Exit

private:
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void mver_Click();
    void mend_Click();
};

extern FormSlot<frmMenuClass> frmMenu;

}  // namespace tobarin
