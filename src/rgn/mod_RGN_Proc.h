// The working procedures of the shaped-window kit: shaping and painting windows with stored
// shapes, the talk balloon, the settings file, and small pointer and form helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile/Profile.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Form.h"
#include "platform/toolkit/WinApi.h"

namespace tobarin::mod_RGN_Proc {

// DrawRGN flags.
constexpr std::int32_t RGN_FIT = 1;    // size the target to the picture
constexpr std::int32_t RGN_SHAPE = 2;  // give the target window the shape
constexpr std::int32_t RGN_PAINT = 4;  // paint the picture through the shape

// Balloon kinds: which bottom corner the tail hangs from.
constexpr std::int32_t TALK_TAIL_LEFT = 0;
constexpr std::int32_t TALK_TAIL_RIGHT = 1;

// Shaped drawing. Offsets are twips from the target's top-left corner.
void DrawRGN(std::int32_t id, Canvas& target, std::int32_t flags, std::int32_t x, std::int32_t y, bool combine);
void ShowRGNPicture(std::int32_t index, Canvas& target, bool full);
void ShapeRGNWindow(std::int32_t id, Canvas& target, std::int32_t x, std::int32_t y, bool combine);
void PaintRGNPicture(std::int32_t index, Canvas& target, std::int32_t x, std::int32_t y);
void FitRGNPictureSize(std::int32_t index, Canvas& target);
// A new region from the stored record, moved by (x, y) twips; the caller owns it. An id outside
// both tables throws std::out_of_range.
HRGN CreateRGNFromData(std::int32_t id, std::int32_t x, std::int32_t y);
void LoadRGNData();
void LoadTalkRGNData();

// Turns the host form into a talk balloon whose bottom edge lies on y (twips, screen).
// A kind other than TALK_TAIL_LEFT or TALK_TAIL_RIGHT throws std::invalid_argument.
void MakeRGNTalkWindow(FormSlotBase& host, const std::string& text, double x, double y, std::int32_t kind,
                       bool keepFocus);

// The settings file: beside the executable, or in the player's settings folder where it cannot be
// written beside the executable or the game is installed (see mod_RGN_Proc_settings.cpp).
// IniFilePath is the file a save goes to.
std::string IniFilePath();
std::string IniFileBesideExecutable();
std::string IniFileInUserFolder();  // "" when the system names no settings folder
std::string ReadIniValue(const std::string& section, const std::string& key);
void WriteIniValue(const std::string& section, const std::string& key, const std::string& value);

// While one lives, WriteIniValue holds its writes; commit() makes them one replace of the file,
// so that a save of several keys is never half done. One at a time. Dropped without commit() (a
// run-time error on the way), its writes are lost.
class IniWriteBatch {
public:
    IniWriteBatch();
    IniWriteBatch(const IniWriteBatch&) = delete;
    IniWriteBatch& operator=(const IniWriteBatch&) = delete;
    ~IniWriteBatch();
    void commit();

private:
    std::vector<ProfileWrite> writes_;
};

// While one lives, ReadIniValue answers from one pass over the file: the first read copies the
// section it reads, and the reads after it of the same section and file are answered from the
// copy. A write through the kit drops the copy. One at a time; once it is gone, every read goes
// to the file again.
class IniReadBatch {
public:
    IniReadBatch();
    IniReadBatch(const IniReadBatch&) = delete;
    IniReadBatch& operator=(const IniReadBatch&) = delete;
    ~IniReadBatch();

private:
    ProfileReadPass pass_;
};

// The player is told about a failed save once per run; a new run (in tests) starts untold.
void ForgetIniNotices();

// Pointer and form helpers.
void WaitMs(double ms);
void UnloadOtherForms(const std::string& name);
std::int32_t GetCursorXTwips();
std::int32_t GetCursorYTwips();

}  // namespace tobarin::mod_RGN_Proc
