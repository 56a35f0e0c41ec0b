/*
 * Takes a form from construction to deletion and paints the controls that have no window of their
 * own. A slot's touch calls loadNow, which marks the form loaded, reports it to the runtime,
 * starts its timers and runs Form_Load; realize refuses to build windows before that mark is set.
 * unloadNow asks Form_QueryUnload, tears down through discard and gives the object back to its
 * slot, which passes it to RetireForm so that it outlives the handler still running. Painting
 * starts in composeOnto, which works in game pixels and leaves the device scale to Overlay.
 */
#include "platform/toolkit/Form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/Numbers.h"
#include "platform/toolkit/Runtime.h"

namespace tobarin {

namespace {

// The vector is built on first use, so a slot constructed during static initialisation finds it
// ready whichever source file comes first. It is also destroyed after such slots, whose
// destructors still need it.
std::vector<FormSlotBase*>& slotRegistry() {
    static std::vector<FormSlotBase*> slots;
    return slots;
}

// Puts src over the pixel by its alpha and leaves the result opaque; points outside the image are
// dropped. With alpha 128, a channel of 255 over 0 gives (255 * 128 + 0 * 127) / 255 = 128.
void blend(Image& dst, int x, int y, std::uint32_t src) {
    if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
    const std::uint32_t a = src >> 24;
    if (a == 0xFF) {
        dst.at(x, y) = src;
    } else if (a != 0) {
        const std::uint32_t d = dst.at(x, y);
        auto mix = [&](int shift) {
            const std::uint32_t s = (src >> shift) & 0xFF, t = (d >> shift) & 0xFF;
            return ((s * a + t * (255 - a)) / 255) << shift;
        };
        dst.at(x, y) = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }
}

// Right and bottom are exclusive, and the rectangle is cut to the image, so callers may pass one
// that hangs over an edge.
void fillRect(Image& img, int l, int t, int r, int b, std::uint32_t colour) {
    for (int y = std::max(0, t); y < std::min(b, img.height); ++y)
        for (int x = std::max(0, l); x < std::min(r, img.width); ++x) img.at(x, y) = colour;
}

}  // namespace

// The lightweight controls are laid out in the game's pixels and painted onto device pixels,
// `scale` of them per pixel of the game: rectangles and pictures as whole blocks, text at the
// device pixels in a font as many times larger.
struct Form::Overlay {
    Image& image;
    int scale;

    void fill(int l, int t, int r, int b, std::uint32_t colour) const {
        fillRect(image, l * scale, t * scale, r * scale, b * scale, colour);
    }
    // At scale 2 the game pixel (3, 1) covers device columns 6 and 7 and rows 2 and 3.
    void blendPixel(int x, int y, std::uint32_t colour) const {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) blend(image, x * scale + dx, y * scale + dy, colour);
    }
    FontSpec font(FontSpec f) const {
        f.deviceScale = scale;
        return f;
    }
};

namespace {}  // namespace

FormSlotBase::FormSlotBase() { slotRegistry().push_back(this); }
FormSlotBase::~FormSlotBase() {
    auto& s = slotRegistry();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}
const std::vector<FormSlotBase*>& FormSlotBase::all() { return slotRegistry(); }

// With the registry closed, runtime_ may refer to a deleted runtime, so it is left alone and the
// form dies with the parameter.
void RetireForm(std::unique_ptr<Form> form) {
    Form& f = *form;
    if (f.windows().open()) f.runtime_.retire(std::move(form));
}

Form::Form(FormDesign design) : Form(Runtime::get(), std::move(design)) {}

Form::Form(Runtime& runtime, FormDesign design)
    : Canvas(runtime.sharedWindows(), design.left, design.top, design.width, design.height, design.backColor,
             design.foreColor),
      runtime_(runtime),
      name_(std::move(design.name)),
      caption_(std::move(design.caption)),
      borderStyle_(design.borderStyle),
      showInTaskbar_(design.showInTaskbar),
      startUpPosition_(design.startUpPosition),
      icon_(std::move(design.icon)) {
    setFontName(design.font.name);
    setFontSize(static_cast<float>(design.font.sizePt));
    setFontBold(design.font.bold);
}

// Covers a form deleted without an unload. After an unload loaded_ is already false, so the
// runtime is not told twice.
Form::~Form() { discard(); }

Runtime& Form::runtime() const {
    // The registry is asked because a reference to a deleted runtime cannot be tested itself.
    if (!windows().open()) throw std::logic_error("no runtime is running");
    return runtime_;
}

void Form::setCaption(std::string caption) {
    caption_ = std::move(caption);
    // Before the window exists the text is just kept; realize passes it on when it creates the
    // window.
    if (existingHandle()) backend().setWindowCaption(existingHandle(), caption_);
}

void Form::setVisible(bool visible) {
    if (visible && !shownOnce_) {
        shownOnce_ = true;
        // Centring happens on the first show alone, so a form that was moved, hidden and shown
        // again keeps its place. On a screen 15360 twips wide, a form of 4680 gets left = (15360 -
        // 4680) / 2 = 5340.
        if (startUpPosition_ == vbStartUpScreen) {
            const ScreenMetrics m = backend().screenMetrics();
            Move((ScreenWidthTwips(m) - width()) / 2, (ScreenHeightTwips(m) - height()) / 2);
        }
    }
    Canvas::setVisible(visible);
}

void Form::Show(int style) {
    setVisible(true);
    if (style != vbModal) return;
    Runtime& rt = runtime();
    // The unload that ends the loop retires this very object. The raised depth keeps it alive
    // while the loop's condition still reads loaded_.
    rt.enter();
    rt.pushModal(this);
    rt.flushAll();
    try {
        rt.backend().runLoopUntil([this] { return !loaded_; });
    } catch (...) {
        rt.popModal(this);
        rt.leave();
        throw;
    }
    rt.popModal(this);
    // If this was the outermost call, the form may be deleted here, so no member may be used
    // afterwards.
    rt.leave();
}

void Form::PopupMenu(MenuItem& menu) {
    std::vector<MenuEntry> entries;
    for (const auto& item : menu.items()) entries.push_back({item->caption(), item->enabled()});
    // dispatch flushes after a handler, so what the running handler has drawn so far would stay
    // unseen while the menu is open.
    windows().flushAll();
    const int chosen = backend().popupMenu(entries, backend().cursorPos());
    // Separators are passed to the backend too, which keeps its index equal to the index in
    // items(). An index outside the list means that no item runs.
    if (chosen < 0 || chosen >= static_cast<int>(menu.items().size())) return;
    MenuItem& item = *menu.items()[static_cast<std::size_t>(chosen)];
    if (item.caption() != "-" && item.onClick) item.onClick();
}

PictureBox& Form::AddPictureBox(const std::string& name) {
    PictureBoxDesign design;
    design.name = name;
    design.visible = false;  // a control added at run time starts hidden
    PictureBox& box = addPictureBox(design);
    // Boxes from the design get their windows in realize; this one is added later and has to make
    // its own.
    box.createWindow();
    return box;
}

PictureBox& Form::addPictureBox(PictureBoxDesign design) {
    // Each control sits in its own allocation, so the reference returned here, as in the other add
    // methods, stays valid when the vector grows.
    pictureBoxes_.push_back(std::make_unique<PictureBox>(*this, std::move(design)));
    return *pictureBoxes_.back();
}

Timer& Form::addTimer(std::string name, int intervalMs, bool enabled) {
    timers_.push_back(std::make_unique<Timer>(windows(), std::move(name), intervalMs, enabled));
    timerList_.push_back(timers_.back().get());
    return *timers_.back();
}

MenuItem& Form::addMenu(std::string name, std::string caption) {
    menus_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
    return *menus_.back();
}

Label& Form::addLabel(Label label) {
    labels_.push_back(std::make_unique<Label>(std::move(label)));
    return *labels_.back();
}

CommandButton& Form::addCommandButton(CommandButton button) {
    buttons_.push_back(std::make_unique<CommandButton>(std::move(button)));
    return *buttons_.back();
}

LineControl& Form::addLine(LineControl line) {
    lines_.push_back(std::make_unique<LineControl>(std::move(line)));
    return *lines_.back();
}

ImageControl& Form::addImage(ImageControl image) {
    images_.push_back(std::make_unique<ImageControl>(std::move(image)));
    return *images_.back();
}

void Form::loadNow(FormSlotBase* slot) {
    Runtime& rt = runtime();
    rt.enter();
    try {
        // The slot and the loaded mark are set before Form_Load so that the handler can already
        // unload the form; the raised depth then keeps the object alive until the handler is done.
        slot_ = slot;
        loaded_ = true;
        rt.formLoaded(this);
        for (auto& timer : timers_) timer->start();
        Form_Load();
    } catch (...) {
        rt.leave();
        throw;
    }
    rt.leave();
}

void Form::realize() {
    // Repeated calls do nothing once the window exists, and a form that was never loaded or has
    // been discarded does not get one.
    if (hasNative() || !loaded_) return;
    WindowOptions options;
    options.kind = borderStyle_ == vbBSNone ? WindowKind::Frameless : WindowKind::Dialog;
    options.caption = caption_;
    options.geometry = pixelGeometry();
    options.icon = icon_;
    createNative(options);
    // The boxes are child windows, so the form's own window has to come first.
    for (auto& box : pictureBoxes_) box->createWindow();
}

void Form::unloadNow(int unloadMode) {
    // A form whose unload is already under way is not unloaded a second time.
    if (!loaded_ || unloading_) return;
    unloading_ = true;
    int cancel = 0;
    Form_QueryUnload(cancel, unloadMode);
    // A refused unload clears the mark so that a later request asks the handler again.
    if (cancel != 0) {
        unloading_ = false;
        return;
    }
    discard();
    // release may delete this form at once when no handler is in progress. The slot is therefore
    // copied and cleared first, and nothing follows the call.
    if (FormSlotBase* slot = slot_) {
        slot_ = nullptr;
        slot->release();
    }
}

void Form::discard() {
    for (auto& timer : timers_) timer->stop();
    for (auto& box : pictureBoxes_) box->destroyWindow();
    destroyNative();
    // Clearing loaded_ also ends the loop of a modal Show. The registry is checked because the
    // destructor can come here after the runtime has gone.
    if (loaded_) {
        loaded_ = false;
        if (windows().open()) runtime_.formUnloaded(this);
    }
}

// Enter goes to the first default button that has a handler; the return keeps a second one from
// being pressed as well.
void Form::keyDown(int key) {
    if (key != 13) return;
    for (auto& b : buttons_)
        if (b->isDefault && b->onClick) {
            b->onClick();
            return;
        }
}

// Runtime::acceptsInput relies on the boxes being included: otherwise a modal form's own picture
// boxes would ignore clicks.
bool Form::ownsWindow(HWND window) const {
    if (window == existingHandle()) return true;
    for (const auto& box : pictureBoxes_)
        if (box->existingHandle() == window) return true;
    return false;
}

void Form::handleMouseDown(int button, int shift, int xPx, int yPx) {
    const TwipsScale s = twips();
    if (button == vbLeftButton) {
        for (auto& b : buttons_) {
            const int l = s.toPixelsX(b->left), t = s.toPixelsY(b->top);
            // The right and bottom edges are exclusive: a button at pixel 10 that is 80 wide takes
            // x from 10 to 89. Where buttons overlap, the one added first wins, and a button
            // without a handler still swallows the click.
            if (xPx >= l && xPx < l + s.toPixelsX(b->width) && yPx >= t && yPx < t + s.toPixelsY(b->height)) {
                if (b->onClick) b->onClick();
                return;
            }
        }
    }
    Form_MouseDown(button, shift, s.toTwipsX(xPx), s.toTwipsY(yPx));
}

bool Form::hasOverlay() const { return !labels_.empty() || !buttons_.empty() || !lines_.empty() || !images_.empty(); }

// Later kinds cover earlier ones, so buttons end up on top whatever order the controls were added
// in.
void Form::composeOnto(Image& image, int scale) const {
    const TwipsScale s = twips();
    const Overlay out{image, scale};
    paintLines(out, s);
    paintImages(out, s);
    paintLabels(out, s);
    paintButtons(out, s);
}

void Form::paintLines(const Overlay& out, TwipsScale s) const {
    for (const auto& line : lines_) {
        // Horizontal and vertical lines are all the forms use; others are drawn by their ends.
        const int x1 = s.toPixelsX(line->x1), y1 = s.toPixelsY(line->y1);
        const int x2 = s.toPixelsX(line->x2), y2 = s.toPixelsY(line->y2);
        const std::uint32_t colour = ToPixel(line->borderColor);
        for (int w = 0; w < std::max(1, line->borderWidth); ++w) {
            // The + 1 includes the end pixel: a line from x 10 to 20 fills 11 pixels. Extra width
            // grows downwards, or to the right for a vertical line.
            if (y1 == y2) out.fill(std::min(x1, x2), y1 + w, std::max(x1, x2) + 1, y1 + w + 1, colour);
            else out.fill(x1 + w, std::min(y1, y2), x1 + w + 1, std::max(y1, y2) + 1, colour);
        }
    }
}

void Form::paintImages(const Overlay& out, TwipsScale s) const {
    for (const auto& img : images_) {
        // A control without a picture paints nothing. Otherwise the picture's own size sets the
        // area, not the control's width and height.
        if (!img->picture) continue;
        const int ox = s.toPixelsX(img->left), oy = s.toPixelsY(img->top);
        for (int y = 0; y < img->picture->height; ++y)
            for (int x = 0; x < img->picture->width; ++x) out.blendPixel(ox + x, oy + y, img->picture->at(x, y));
    }
}

void Form::paintLabels(const Overlay& out, TwipsScale s) const {
    const int k = out.scale;
    for (const auto& label : labels_) {
        const int l = s.toPixelsX(label->left), t = s.toPixelsY(label->top);
        // Text bypasses Overlay::fill, so its position and clip are scaled here; a caption that is
        // too long is cut at the label's edge.
        const Region clip =
            Region::fromRect({l * k, t * k, (l + s.toPixelsX(label->width)) * k, (t + s.toPixelsY(label->height)) * k});
        backend().drawText(out.image, &clip, l * k, t * k, out.font(label->font), ToPixel(label->foreColor),
                           label->caption);
    }
}

void Form::paintButtons(const Overlay& out, TwipsScale s) const {
    const int k = out.scale;
    for (const auto& b : buttons_) {
        // A classic raised push button; the default button has an extra dark frame.
        const int l = s.toPixelsX(b->left), t = s.toPixelsY(b->top);
        const int r = l + s.toPixelsX(b->width), bt = t + s.toPixelsY(b->height);
        const std::uint32_t dark = 0xFF404040u, shadow = 0xFFA0A0A0u, light = 0xFFFFFFFFu;
        out.fill(l, t, r, bt, ToPixel(vbButtonFace));
        int i = 0;
        if (b->isDefault) {
            out.fill(l, t, r, t + 1, dark);
            out.fill(l, bt - 1, r, bt, dark);
            out.fill(l, t, l + 1, bt, dark);
            out.fill(r - 1, t, r, bt, dark);
            // Moves the bevel one pixel inwards so that it does not paint over the default
            // button's frame.
            i = 1;
        }
        out.fill(l + i, t + i, r - i, t + i + 1, light);
        out.fill(l + i, t + i, l + i + 1, bt - i, light);
        // Dark comes after light and so takes the bottom-left and top-right corners. On a plain 80
        // by 24 button at the origin, dark fills row 23 and column 79, and shadow row 22 and
        // column 78.
        out.fill(l + i, bt - i - 1, r - i, bt - i, dark);
        out.fill(r - i - 1, t + i, r - i, bt - i, dark);
        out.fill(l + i + 1, bt - i - 2, r - i - 1, bt - i - 1, shadow);
        out.fill(r - i - 2, t + i + 1, r - i - 1, bt - i - 1, shadow);
        // The caption centred in device pixels, in the font drawn at them.
        const FontSpec font = out.font(b->font);
        const int w = backend().textWidthPx(font, b->caption);
        // The line height is estimated from the unscaled size and then multiplied: 9 pt gives 9 *
        // 96 / 72 * 1.25 = 15, or 30 at scale 2.
        const int h = CLng(b->font.sizePt * 96.0 / 72.0 * 1.25) * k;
        const Region clip = Region::fromRect({(l + 2) * k, (t + 2) * k, (r - 2) * k, (bt - 2) * k});
        // A caption wider than the button gets a negative offset, so it stays centred and the clip
        // cuts both ends.
        backend().drawText(out.image, &clip, l * k + ((r - l) * k - w) / 2, t * k + ((bt - t) * k - h) / 2, font,
                           ToPixel(vbButtonText), b->caption);
    }
}

}  // namespace tobarin
