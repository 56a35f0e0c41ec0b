#include "rgn/mod_RGN_UserFunction.h"

#include "platform/base/Numbers.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"

namespace tobarin::mod_RGN_UserFunction {

void ShowRGNPicture(std::int32_t index, Canvas& target, bool full) { mod_RGN_Proc::ShowRGNPicture(index, target, full); }

void MakeRGNTalkWindow(FormSlotBase& host, const std::string& text, double x, double y, std::int32_t kind,
                       bool keepFocus) {
    mod_RGN_Proc::MakeRGNTalkWindow(host, text, x, y, kind, keepFocus);
}

std::string ReadIniValue(const std::string& section, const std::string& key) {
    return mod_RGN_Proc::ReadIniValue(section, key);
}

void WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
    mod_RGN_Proc::WriteIniValue(section, key, value);
}

void WaitMs(double ms) { mod_RGN_Proc::WaitMs(ms); }

void UnloadOtherForms(const std::string& name) { mod_RGN_Proc::UnloadOtherForms(name); }

std::int32_t GetCursorXTwips() { return mod_RGN_Proc::GetCursorXTwips(); }

std::int32_t GetCursorYTwips() { return mod_RGN_Proc::GetCursorYTwips(); }

std::int32_t GetWorkAreaBottom() {
    // The work area's height in pixels: the full-screen client height plus the caption bar
    // it leaves out.
    const std::int32_t a = GetSystemMetrics(SM_CYFULLSCREEN);
    const std::int32_t b = GetSystemMetrics(SM_CYCAPTION);
    const std::int32_t s = a + b;
    // In twips, to the nearest whole number.
    return CLng(static_cast<double>(Screen::TwipsPerPixelY()) * s);
}

std::int32_t TwipsToPixelsX(double twips) { return IntDiv(twips, Screen::TwipsPerPixelX()); }

std::int32_t TwipsToPixelsY(double twips) { return IntDiv(twips, Screen::TwipsPerPixelY()); }

}  // namespace tobarin::mod_RGN_UserFunction
