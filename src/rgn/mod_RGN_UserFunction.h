// The shaped-window kit's public entry points: what the game calls. Most are mod_RGN_Proc's own
// procedures under the same name, as are the constants the game passes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Form.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_UserFunction {

using mod_RGN_Data::PIC_MELON;
using mod_RGN_Data::PIC_MELON_SPLIT;
using mod_RGN_Data::PIC_RING;
using mod_RGN_Proc::IniReadBatch;
using mod_RGN_Proc::IniWriteBatch;
using mod_RGN_Proc::RGN_FIT;
using mod_RGN_Proc::RGN_PAINT;
using mod_RGN_Proc::RGN_SHAPE;
using mod_RGN_Proc::TALK_TAIL_LEFT;
using mod_RGN_Proc::TALK_TAIL_RIGHT;

using mod_RGN_Proc::GetCursorXTwips;
using mod_RGN_Proc::GetCursorYTwips;
using mod_RGN_Proc::MakeRGNTalkWindow;
using mod_RGN_Proc::ReadIniValue;
using mod_RGN_Proc::ShowRGNPicture;
using mod_RGN_Proc::UnloadOtherForms;
using mod_RGN_Proc::WaitMs;
using mod_RGN_Proc::WriteIniValue;

// The bottom of the work area, in twips.
std::int32_t GetWorkAreaBottom();
// Twips back to whole pixels: twips \ TwipsPerPixel.
std::int32_t TwipsToPixelsX(double twips);
std::int32_t TwipsToPixelsY(double twips);

}  // namespace tobarin::mod_RGN_UserFunction
