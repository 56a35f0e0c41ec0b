#include "forms/Form1.h"

#include "forms/Form2.h"
#include "forms/Form3.h"
#include "forms/LauncherBalloon.h"
#include "forms/frmMenu.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {

using namespace mod_RGN_UserFunction;

FormSlot<Form1Class> Form1;

namespace {

FormDesign Form1Design() {
    return {.name = "Form1",
            .caption = "Form1",
            .borderStyle = vbBSNone,
            .showInTaskbar = false,
            .startUpPosition = vbStartUpWindowsDefault};
}

}  // namespace

Form1Class::Form1Class() : Form(Form1Design()) {}

void Form1Class::SetRecordLine() { frmMenu->m_h.setCaption("現在" + Str(N_HIT) + " 最大" + Str(m_hit)); }

// Start-up: shape and place the launcher, load the record, greet the player.
void Form1Class::Form_Load() {
    ShowRGNPicture(PIC_RING, *this, true);
    setLeft(0);
    setTop(static_cast<float>(static_cast<double>(GetWorkAreaBottom()) - static_cast<double>(height())));
    IniReadBatch record;  // the two reads take one pass over the file
    N_HIT = ValToInt32(ReadIniValue("DATA", "HIT"));
    m_hit = ValToInt32(ReadIniValue("DATA", "MHIT"));
    SetRecordLine();
    ShowLauncherBalloon(TALK_GREETING);
}

void Form1Class::Form_MouseDown(int button, int /*shift*/, float /*x*/, float /*y*/) {
    if (button == vbRightButton) {
        PopupMenu(frmMenu->mpop);
    }
    if (button == vbLeftButton) {
        // Start an attempt: the game screen's load sets it up and runs inside this handler.
        Form3->setVisible(false);
        DoEvents();
        Form2->setVisible(true);
    }
}

// Closing the launcher closes everything else and ends the program; it is never cancelled.
void Form1Class::Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {
    UnloadOtherForms(name());
    End();
}

}  // namespace tobarin
