// The shaped-window kit's public entry points: what the game calls. Most are plain forwards to
// mod_RGN_Proc under the same name; the constants the game passes are re-exported here.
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
using mod_RGN_Proc::RGN_FIT;
using mod_RGN_Proc::RGN_PAINT;
using mod_RGN_Proc::RGN_SHAPE;
using mod_RGN_Proc::TALK_TAIL_LEFT;
using mod_RGN_Proc::TALK_TAIL_RIGHT;
using mod_RGN_Proc::IniWriteBatch;

void ShowRGNPicture(std::int32_t index, Canvas& target, bool full);
void MakeRGNTalkWindow(FormSlotBase& host, const std::string& text, double x, double y, std::int32_t kind,
                       bool keepFocus);
std::string ReadIniValue(const std::string& section, const std::string& key);
void WriteIniValue(const std::string& section, const std::string& key, const std::string& value);
void WaitMs(double ms);
void UnloadOtherForms(const std::string& name);
std::int32_t GetCursorXTwips();
std::int32_t GetCursorYTwips();

// The bottom of the work area, in twips.
std::int32_t GetWorkAreaBottom();
// Twips back to whole pixels: twips \ TwipsPerPixel.
std::int32_t TwipsToPixelsX(double twips);
std::int32_t TwipsToPixelsY(double twips);

}  // namespace tobarin::mod_RGN_UserFunction
