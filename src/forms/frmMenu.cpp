#include "forms/frmMenu.h"

#include "forms/frm_Version.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {

using namespace mod_RGN_UserFunction;

FormSlot<frmMenuClass> frmMenu;

namespace {

FormDesign frmMenuDesign() { return {.name = "frmMenu", .caption = "frmMenu"}; }

}  // namespace

frmMenuClass::frmMenuClass()
    : Form(frmMenuDesign()),
      mpop(addMenu("mpop", "mpop")),
      m_hit(mpop.add("m_hit", "連続ヒット記録")),
      m_h(mpop.add("m_h", "現在：0　最大：0")),
      SEP02(mpop.add("SEP02", "-")),
      mver(mpop.add("mver", "バージョン情報")),
      sep001(mpop.add("sep001", "-")),
      mend(mpop.add("mend", "終了")) {
    mver.onClick = [this] { mver_Click(); };
    mend.onClick = [this] { mend_Click(); };
}

// About: the box is modal, and this returns once it has been closed.
void frmMenuClass::mver_Click() { frm_Version->Show(vbModal); }

// Exit: unloading this form already ends the program; End is reached only if it returns.
void frmMenuClass::mend_Click() {
    Unload(*frmMenu);
    End();
}

// Whatever asks this form to close, everything else closes too and the program ends.
void frmMenuClass::Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {
    UnloadOtherForms(name());
    End();
}

}  // namespace tobarin
