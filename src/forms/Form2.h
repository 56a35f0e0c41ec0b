// The game screen: the window of one attempt. Its load freezes the desktop under a full-screen
// snapshot, hides the pointer and hides the watermelon box at a random place; strikes, hints
// and the pointer watch happen here, and every ending turns it into the watermelon picture.
#pragma once

#include <cstdint>

#include "platform/toolkit/Toolkit.h"
#include "platform/base/WinTypes.h"

namespace tobarin {

class Form2Class : public Form {
public:
    Form2Class();

    PictureBox& Picture1;  // the watermelon box
    PictureBox& Picture2;  // holds nothing; moved below the screen
    Timer& Timer1;         // the attempt timer

    // The top-level window under the pointer, walking at most 10 parents up.
    HWND getPointWindowHandle();

private:
    enum class Ending { Hit, Miss, LeftScreen };

    void Form_Load() override;
    void Form_MouseDown(int button, int shift, float x, float y) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Picture1_MouseDown(int button, int shift, float x, float y);
    void Timer1_Timer();

    void PlaceMelon();
    void SaveHitRecord();
    void EndAttempt(Ending ending);

    std::int32_t HintCount = 0;  // hints given in this attempt
    std::int32_t TalkTicks = 0;  // ticks the balloon has been visible
    bool PointerHidden = false;  // from the set-up until the attempt ends
};

extern FormSlot<Form2Class> Form2;

}  // namespace tobarin
