// The About box: the program's title, version and a notice, with an OK button. Shown modally
// from the popup menu, always above the other windows.
#pragma once

#include <map>

#include "platform/toolkit/Toolkit.h"

namespace tobarin {

class frm_VersionClass : public Form {
public:
    frm_VersionClass();

    CommandButton& Command1;
    ImageControl& Image1;
    Label& Label3;
    Label& Label2;                      // element 1 of its control array
    std::map<int, LineControl*> Line1;  // elements 2 to 4: the groove above the notice
    Label& Label1;

private:
    void Form_Load() override;
    void Command1_Click();
};

extern FormSlot<frm_VersionClass> frm_Version;

}  // namespace tobarin
