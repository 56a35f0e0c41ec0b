#include "rgn/mod_RGN_UserFunction.h"

#include "platform/base/Numbers.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"

namespace tobarin::mod_RGN_UserFunction {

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
