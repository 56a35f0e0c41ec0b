#include "forms/frm_Version.h"

#include "assets/Assets.h"
#include "platform/toolkit/WinApi.h"

namespace tobarin {

FormSlot<frm_VersionClass> frm_Version;

namespace {

// The watermelon-slice icon of the box's title bar and of Image1.
Picture SliceIconPicture() {
    static const Picture icon = [] {
        const std::optional<Image> image = decodeIco(assets::SliceIcon());
        return image ? std::make_shared<const Image>(*image) : Picture{};
    }();
    return icon;
}

FormDesign frm_VersionDesign() {
    return {.name = "frm_Version",
            .caption = "バージョン情報",
            .borderStyle = vbFixedDialog,
            .showInTaskbar = false,
            .width = 3945,
            .height = 1125,
            .startUpPosition = vbStartUpScreen,
            .icon = SliceIconPicture()};
}

}  // namespace

frm_VersionClass::frm_VersionClass()
    : Form(frm_VersionDesign()),
      Command1(addCommandButton({"Command1", 3075, 120, 795, 345, "OK", true, font(), nullptr})),
      Image1(addImage({"Image1", 180, 240, 480, 480, SliceIconPicture()})),
      Label3(addLabel({"Label3", 840, 240, 2175, 285, "Tobarin", {"ＭＳ Ｐ明朝", 11.25, true}, vbButtonText})),
      Label2(
          addLabel({"Label2", 1515, 525, 1515, 285, "Version 1.0.0", {"Times New Roman", 9.75, true}, vbButtonText})),
      Label1(addLabel({"Label1", 780, 930, 2775, 225, "見えないスイカを割ってください。", font(), vbButtonText})) {
    // A light line over a dark one: a groove across the whole box.
    Line1[2] = &addLine({"Line1", -135, 870, 10330, 870, RGB(255, 255, 255), 1});
    Line1[3] = &addLine({.name = "Line1", .x1 = -45, .y1 = 885, .x2 = 10330, .y2 = 885, .borderWidth = 2});
    Line1[4] = &addLine({"Line1", -60, 870, 10330, 870, RGB(255, 255, 255), 1});
    Command1.onClick = [this] { Command1_Click(); };
}

// Each showing is a fresh load, which puts the box above every window that is not topmost.
void frm_VersionClass::Form_Load() { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void frm_VersionClass::Command1_Click() { Unload(*frm_Version); }

}  // namespace tobarin
