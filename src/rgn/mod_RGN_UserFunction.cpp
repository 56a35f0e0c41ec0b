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
    // Its bottom edge lies that far below its top, which a panel at the screen's top moves down.
    RECT work;
    const std::int32_t top = SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) ? work.Top : 0;
    const std::int32_t s = top + a + b;
    // In twips, to the nearest whole number.
    return CLng(static_cast<double>(Screen::TwipsPerPixelY()) * s);
}

std::int32_t TwipsToPixelsX(double twips) { return IntDiv(twips, Screen::TwipsPerPixelX()); }

std::int32_t TwipsToPixelsY(double twips) { return IntDiv(twips, Screen::TwipsPerPixelY()); }

}  // namespace tobarin::mod_RGN_UserFunction
