// A window with a persistent drawing surface: the common half of forms and picture boxes.
// Geometry is held in twips (single precision) and turned into whole pixels for the backend;
// every drawing call paints the surface, which is presented to the backend at the next flush.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/backends/Backend.h"
#include "platform/base/Image.h"
#include "platform/base/Region.h"
#include "platform/base/WinTypes.h"
#include "platform/toolkit/WindowRegistry.h"

namespace tobarin {

class Canvas;

// What a device context is here: a canvas's surface plus the clip selected into it. The pixels
// are shared with the backend once presented, and with a background picture that covers the
// whole surface; a write copies them first when anyone else holds them (copy on write), so a
// full-screen snapshot is neither copied into the surface nor into the window.
class Surface {
public:
    Canvas* owner = nullptr;
    std::optional<Region> clip;  // the game's pixels; none means everything
    // Device pixels per pixel of the game in the image: the screen's scale when it was made.
    // Pictures and lines fill whole blocks of scale x scale; text is drawn at the device pixels.
    int scale = 1;

    const Image& image() const { return *image_; }
    const std::shared_ptr<const Image>& shared() const { return image_; }
    Image& writable();
    // Whether writable() would hand out the pixels as they are, without copying them.
    bool exclusive() const { return owned_ && image_.use_count() == 1; }
    void own(Image image);
    void share(std::shared_ptr<const Image> image);

private:
    std::shared_ptr<const Image> image_ = std::make_shared<const Image>();
    bool owned_ = false;  // image_ was made here, so writing it is allowed when nobody else holds it
};

class Canvas {
public:
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The window's handle. A window is created when something first needs it (its handle, being
    // shown or shaped), so a form that is loaded but never shown costs no native window.
    HWND hWnd() const;
    // The handle if the window exists already, else 0; never creates it.
    HWND existingHandle() const { return hwnd_; }

    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(float twips);
    void setTop(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    void Move(float left, float top);
    void Move(float left, float top, float width, float height);

    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);

    // Drawing surface.
    bool autoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool on) { autoRedraw_ = on; }
    Surface* hdc() { return &surface_; }
    OLE_COLOR backColor() const { return backColor_; }
    void setBackColor(OLE_COLOR colour);
    OLE_COLOR foreColor() const { return foreColor_; }
    void setForeColor(OLE_COLOR colour) { foreColor_ = colour; }
    const FontSpec& font() const { return font_; }
    void setFontName(const std::string& name) { font_.name = name; }
    void setFontSize(float points) { font_.sizePt = points; }
    void setFontBold(bool bold) { font_.bold = bold; }
    float currentX() const { return currentX_; }
    float currentY() const { return currentY_; }
    void setCurrentX(float twips) { currentX_ = twips; }
    void setCurrentY(float twips) { currentY_ = twips; }
    const Picture& picture() const { return picture_; }
    void setPicture(Picture picture);

    // Clears the surface to BackColor (the background picture, if any, drawn again on top).
    void Cls();
    // Width of the text in the current font, in twips: whole pixels times TwipsPerPixelX.
    float TextWidth(const std::string& text) const;
    // Prints the text at CurrentX, CurrentY in ForeColor; then CurrentY moves to the next line.
    void Print(const std::string& text);
    // A one-pixel line between two points (twips), both ends included.
    void Line(float x1, float y1, float x2, float y2, OLE_COLOR colour);
    // The whole picture at its natural size with its top-left at x, y (twips), through the clip.
    void PaintPicture(const Picture& picture, float x, float y);

    // The window's shape as the window services last gave it (none: the whole rectangle).
    const std::optional<Region>& windowShape() const { return shape_; }
    // The surface's pixels: the screen's device pixels, hdc()->scale of them per pixel of the game.
    const Image& pixels() const {
        syncSurfaceSize();
        return surface_.image();
    }

    // Window services call these.
    bool applyShape(std::optional<Region> shape);
    void flush();  // presents the surface if it changed
    // Input routed here by the runtime: a button went down at client pixels x, y.
    virtual void handleMouseDown(int /*button*/, int /*shift*/, int /*xPx*/, int /*yPx*/) {}

    // The backend and the registry this window was made with.
    const std::shared_ptr<WindowRegistry>& sharedWindows() const { return windows_; }

protected:
    Canvas(std::shared_ptr<WindowRegistry> windows, float left, float top, float width, float height,
           OLE_COLOR backColor, OLE_COLOR foreColor);

    WindowRegistry& windows() const { return *windows_; }
    Backend& backend() const { return windows_->backend(); }
    TwipsScale twips() const { return windows_->twips(); }
    int deviceScale() const { return windows_->deviceScale(); }

    void createNative(const WindowOptions& options);
    void destroyNative();
    bool hasNative() const { return hwnd_ != 0; }
    // Creates the native window (and what it holds) if it does not exist yet.
    virtual void realize() {}
    // The pixel rectangle the geometry maps to (client pixels, relative to the container).
    Rect pixelGeometry() const;
    // Lightweight controls drawn above the surface, whose device pixels are `scale` per pixel.
    virtual void composeOnto(Image&, int /*scale*/) const {}
    virtual bool hasOverlay() const { return false; }
    void markDirty();

private:
    void geometryChanged();
    // The surface follows the window's size lazily: a form sized twice and then cleared (as
    // the game screen is, to the whole screen) builds its full-size surface once.
    void syncSurfaceSize() const;
    // What a Cls leaves, made when the surface is next looked at or drawn on: the size, the
    // background and the picture as they were at the Cls.
    struct PendingClear {
        int width = 0, height = 0, scale = 1;
        std::uint32_t back = 0;
        Picture picture, device;
    };
    void clearNow(const PendingClear& clear) const;

    std::shared_ptr<WindowRegistry> windows_;
    HWND hwnd_ = 0;
    float left_, top_, width_, height_;
    bool visible_ = false;
    bool autoRedraw_ = false;
    OLE_COLOR backColor_, foreColor_;
    FontSpec font_;
    float currentX_ = 0, currentY_ = 0;
    Picture picture_;
    mutable Surface surface_;  // mutable: resized on first look after the geometry changed
    mutable bool sizeStale_ = false;
    mutable std::optional<PendingClear> clear_;
    std::optional<Region> shape_;
    bool dirty_ = true;
};

}  // namespace tobarin
