// The small vocabulary shared by the toolkit and the window services: handles, colours and the
// constants the game passes to them.
#pragma once

#include <cstdint>

namespace tobarin {

// A window handle: signed 32-bit, 0 for "no window"; only ever compared.
using HWND = std::int32_t;

// A colour as the toolkit stores it: 0x00BBGGRR, or a system colour 0x800000nn.
using OLE_COLOR = std::uint32_t;

constexpr OLE_COLOR RGB(int r, int g, int b) {
    return static_cast<OLE_COLOR>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr OLE_COLOR vbButtonFace = 0x8000000Fu;
constexpr OLE_COLOR vbWindowBackground = 0x80000005u;
constexpr OLE_COLOR vbWindowText = 0x80000008u;
constexpr OLE_COLOR vbButtonText = 0x80000012u;

// The colour as a pixel 0xFFRRGGBB, system colours resolved to the classic desktop scheme.
std::uint32_t ToPixel(OLE_COLOR colour);

// Mouse buttons as the MouseDown events report them.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

// Message box buttons and answers.
enum class MsgBoxStyle { OKOnly = 0, YesNo = 4 };
constexpr int vbOKOnly = 0;
constexpr int vbYesNo = 4;
constexpr int vbOK = 1;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// Why a form is being unloaded, as QueryUnload reports it.
constexpr int vbFormControlMenu = 0;  // the close button or a close request of the system
constexpr int vbFormCode = 1;         // Unload called by the program
constexpr int vbAppTaskManager = 3;   // another program closed it: its window was destroyed from outside

// Form properties.
constexpr int vbBSNone = 0;
constexpr int vbFixedSingle = 1;
constexpr int vbSizable = 2;
constexpr int vbFixedDialog = 3;
constexpr int vbStartUpManual = 0;
constexpr int vbStartUpOwner = 1;
constexpr int vbStartUpScreen = 2;
constexpr int vbStartUpWindowsDefault = 3;
constexpr int vbModal = 1;

}  // namespace tobarin
