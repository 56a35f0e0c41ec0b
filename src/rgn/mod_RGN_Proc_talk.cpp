// The talk balloon: a host form cut to a speech bubble around one line of text, with a black
// outline and a tail towards the anchor.
#include <stdexcept>
#include <string>

#include "platform/base/Numbers.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

using namespace mod_RGN_Data;

namespace {

const std::string kBalloonCaption = "MakeRGNTalkWindowTitle";

// What tells the two kinds of balloon apart: the stored parts of their ends and where those sit,
// in twips from the host's left edge (w is the text's width).
struct TalkEnds {
    std::int32_t leftPart, rightPart;  // the host's shape
    std::int32_t leftLine, rightLine;  // their outlines, on the box
    std::int32_t leftWidth;            // where the middle and the edge lines start
    std::int32_t rightPartAt;          // w plus this: the right part's offset
    std::int32_t rightLineAt;          // w plus this: the right outline's offset
};

TalkEnds TalkEndsOf(std::int32_t kind) {
    if (kind == TALK_TAIL_LEFT)
        return {TALK_PART_LEFT_TAIL, TALK_PART_RIGHT, TALK_LINE_LEFT_TAIL, TALK_LINE_RIGHT, 120, 120, 120};
    return {TALK_PART_LEFT, TALK_PART_RIGHT_TAIL, TALK_LINE_LEFT, TALK_LINE_RIGHT_TAIL, 105, 105, 118};
}

// The host's ends, the straight middle between them, the ends' outlines on the box, and the top
// and bottom edge lines. The middle's region is returned, to be joined to the ends.
HRGN DrawTalkParts(Form& host, PictureBox& box, const TalkEnds& ends, float w, std::int32_t tx, std::int32_t ty) {
    DrawRGN(ends.leftPart, host, RGN_SHAPE, 0, 0, false);
    DrawRGN(ends.rightPart, host, RGN_SHAPE, CLng(w + ends.rightPartAt), 0, true);
    HRGN middle = CreateRectRgn(IntDiv(ends.leftWidth, tx), 1, IntDiv(w, tx) + IntDiv(120, tx), 16);
    DrawRGN(ends.leftLine, box, RGN_SHAPE, 0, 0, false);
    DrawRGN(ends.rightLine, box, RGN_SHAPE, CLng(w + ends.rightLineAt), 0, true);
    const float from = static_cast<float>(ends.leftWidth);
    host.Line(from, static_cast<float>(ty), host.width() - 105, static_cast<float>(ty), 0);
    host.Line(from, host.height() - static_cast<float>(3 * ty), host.width() - 105,
              host.height() - static_cast<float>(3 * ty), 0);
    return middle;
}

}  // namespace

// The host is touched (and so loaded) first; a host that carries a balloon already is unloaded, and
// the balloon is built on the fresh load that the next touch makes, which is held from then on.
void MakeRGNTalkWindow(FormSlotBase& host, const std::string& text, double x, double y, std::int32_t kind,
                       bool keepFocus) {
    // The game only ever asks for the two kinds; any other is a programming error and is
    // refused before the host is touched.
    if (kind != TALK_TAIL_LEFT && kind != TALK_TAIL_RIGHT)
        throw std::invalid_argument("MakeRGNTalkWindow: unknown balloon kind " + Str(kind));

    host.touch().Cls();
    if (!TalkShapesLoaded) {
        LoadTalkRGNData();
        TalkShapesLoaded = true;
    }
    // The balloon's top edge, one balloon height above the anchor.
    y = y - 270;

    // A host that carries a balloon is unloaded: the new one is built on a fresh load.
    if (host.touch().caption() == kBalloonCaption) Unload(host.touch());
    Form& form = host.touch();
    form.setCaption(kBalloonCaption);
    form.setFontName("ＭＳ Ｐゴシック");
    form.setFontSize(8.25f);

    // Sized to the text plus the two ends.
    const float w = form.TextWidth(text);
    form.setWidth(w + 120 + 105);
    form.setHeight(270);
    const std::int32_t tx = CLng(Screen::TwipsPerPixelX());
    const std::int32_t ty = CLng(Screen::TwipsPerPixelY());

    // The outline box. A picture box added at run time sits at Left 0, Top 0 and is 1215 twips
    // high, so it lies at the host's top-left corner and reaches below the balloon's 270 twips
    // (and below its pixel height at any screen factor), which keeps the end outlines whole.
    PictureBox& box = form.AddPictureBox("MakeRGNTalkWindowWaku");
    box.setWidth(w + 120 + 105);
    box.setAppearance(0);
    box.setBackColor(0);
    box.setBorderStyle(0);
    box.setAutoRedraw(true);
    box.setVisible(true);
    box.setContainer(form);

    form.setBackColor(RGB(255, 255, 255));

    HRGN middle = DrawTalkParts(form, box, TalkEndsOf(kind), w, tx, ty);

    // Join the middle to the ends; the window owns the result.
    HRGN ends = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(form.hWnd(), ends);
    CombineRgn(middle, ends, middle, RGN_OR);
    DeleteObject(ends);
    SetWindowRgn(form.hWnd(), std::move(middle), true);

    // A tail on the right puts the balloon's right edge on the anchor.
    if (kind == TALK_TAIL_RIGHT) x = x - form.width();

    form.setForeColor(0);
    form.setCurrentY(52);
    form.setCurrentX(128);
    form.Print(text);

    // Placed before it is shown, so that it is first seen in its place.
    form.Move(static_cast<float>(x), static_cast<float>(y));
    const HWND f = GetForegroundWindow();
    form.Show();
    if (f != 0) {
        if (keepFocus) SetForegroundWindow(f);
        else SetForegroundWindow(form.hWnd());
    }
    DoEvents();
}

}  // namespace tobarin::mod_RGN_Proc
