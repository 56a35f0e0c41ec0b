// The launcher: a small window cut to the swim ring in the bottom-left corner of the work
// area. Its load is the program's start-up; a left click starts an attempt, a right click opens
// the popup menu, and closing it ends the program. It holds the streak record.
#pragma once

#include <cstdint>

#include "platform/toolkit/Toolkit.h"

namespace tobarin {

class Form1Class : public Form {
public:
    Form1Class();

    // The streak record: the current streak and the best one ever reached.
    std::int32_t N_HIT = 0;
    std::int32_t m_hit = 0;

    // Writes the record into the popup menu's record line.
    void SetRecordLine();

    void Form_Load() override;
    void Form_MouseDown(int button, int shift, float x, float y) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};

extern FormSlot<Form1Class> Form1;

}  // namespace tobarin
