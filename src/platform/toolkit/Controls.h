// The controls a form holds: picture boxes (native child windows with their own surface),
// timers, menu items, and the lightweight label, command button, line and image, which the
// form draws itself above its surface.
#pragma once

#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/Canvas.h"

namespace tobarin {

class Form;

struct PictureBoxDesign {
    std::string name{};
    float left = 0, top = 0, width = 1215, height = 1215;  // twips
    bool autoRedraw = false;
    bool autoSize = false;
    int appearance = 1;   // 0 flat, 1 3D
    int borderStyle = 1;  // 0 none, 1 fixed single
    OLE_COLOR backColor = vbButtonFace;
    OLE_COLOR foreColor = vbButtonText;
    bool visible = true;
};

class PictureBox final : public Canvas {
public:
    PictureBox(Form& container, PictureBoxDesign design);
    ~PictureBox() override;

    const std::string& name() const { return name_; }
    int appearance() const { return appearance_; }
    void setAppearance(int value) { appearance_ = value; }
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int value) { borderStyle_ = value; }
    Form& container() const { return *container_; }
    void setContainer(Form& form);  // only the form that holds it is supported
    void setVisible(bool visible) override;

    // MouseDown(button, shift, x, y): x, y in twips within the box.
    std::function<void(int, int, float, float)> onMouseDown;

    void createWindow();  // called by the form once its own window exists
    void destroyWindow();
    void handleMouseDown(int button, int shift, int xPx, int yPx) override;
    void realize() override;

private:
    Form* container_;
    std::string name_;
    int appearance_, borderStyle_;
};

class Timer final {
public:
    // The registry is its form's, which outlives it.
    Timer(WindowRegistry& windows, std::string name, int intervalMs, bool enabled);
    ~Timer();

    const std::string& name() const { return name_; }
    int interval() const { return interval_; }
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    // Enabling starts a fresh interval; disabling stops the ticks at once.
    void setEnabled(bool on);

    std::function<void()> onTimer;

    void start();  // starts the backend timer if enabled (called when the form's window exists)
    void stop();
    int backendId() const { return timerId_; }

private:
    WindowRegistry& windows_;
    std::string name_;
    int interval_;
    bool enabled_;
    bool live_ = false;
    int timerId_ = 0;
};

class MenuItem final {
public:
    MenuItem(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    MenuItem& add(std::string name, std::string caption);
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

    std::function<void()> onClick;

private:
    std::string name_, caption_;
    bool enabled_ = true;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

// Lightweight controls: positions in twips within the form's client area.
struct Label {
    std::string name;
    float left = 0, top = 0, width = 0, height = 0;
    std::string caption;
    FontSpec font;
    OLE_COLOR foreColor = vbButtonText;
};

struct CommandButton {
    std::string name;
    float left = 0, top = 0, width = 0, height = 0;
    std::string caption;
    bool isDefault = false;  // Enter presses it
    FontSpec font;
    std::function<void()> onClick;
};

struct LineControl {
    std::string name;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    OLE_COLOR borderColor = vbWindowText;
    int borderWidth = 1;  // pixels
};

struct ImageControl {
    std::string name;
    float left = 0, top = 0, width = 0, height = 0;
    Picture picture;
};

}  // namespace tobarin
