// Forms: top-level windows with a default instance that loads on first touch.
//
// A game form derives from Form, builds its design-time properties and controls in its
// constructor and overrides the event handlers it handles. Its default instance is a
// FormSlot<T>: any member access through `->` loads the form first (constructing it, creating
// its windows and running Form_Load). Unload runs Form_QueryUnload, destroys the windows and
// drops the instance, so the next touch loads a fresh one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Controls.h"

namespace tobarin {

// Written with designated initialisers; every member has its default, so a design names only
// what differs.
struct FormDesign {
    std::string name{};
    std::string caption{};
    int borderStyle = vbSizable;
    bool showInTaskbar = true;
    float left = 0, top = 0, width = 4680, height = 3195;  // twips; the client area
    int startUpPosition = vbStartUpWindowsDefault;
    OLE_COLOR backColor = vbButtonFace;
    OLE_COLOR foreColor = vbButtonText;
    FontSpec font{"ＭＳ Ｐゴシック", 9, false};
    Picture icon{};
};

class FormSlotBase;
class Runtime;

class Form : public Canvas {
public:
    // A form belongs to the runtime that is running when it is made.
    explicit Form(FormDesign design);
    ~Form() override;

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    int borderStyle() const { return borderStyle_; }
    bool showInTaskbar() const { return showInTaskbar_; }
    void setVisible(bool visible) override;

    // Modeless, or modal with vbModal: then returns once the form has been unloaded.
    void Show(int style = 0);
    void Hide() { setVisible(false); }
    // Opens the menu's items at the pointer; a chosen item's Click runs before it returns.
    void PopupMenu(MenuItem& menu);

    // Controls.Add("VB.PictureBox", name): a picture box added at run time.
    PictureBox& AddPictureBox(const std::string& name);
    const std::vector<std::unique_ptr<PictureBox>>& pictureBoxes() const { return pictureBoxes_; }
    // The form's own window or one of its boxes'.
    bool ownsWindow(HWND window) const;

    // Events.
    virtual void Form_Load() {}
    virtual void Form_MouseDown(int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {}
    virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}

    // Runtime support.
    bool loaded() const { return loaded_; }
    bool unloading() const { return unloading_; }
    void loadNow(FormSlotBase* slot);  // creates the windows and runs Form_Load
    void unloadNow(int unloadMode);    // QueryUnload, then the windows go
    void discard();                    // the windows go without any handler (program gone)
    void keyDown(int key);
    void handleMouseDown(int button, int shift, int xPx, int yPx) override;
    const std::vector<Timer*>& timers() const { return timerList_; }

protected:
    PictureBox& addPictureBox(PictureBoxDesign design);
    Timer& addTimer(std::string name, int intervalMs, bool enabled);
    MenuItem& addMenu(std::string name, std::string caption);
    Label& addLabel(Label label);
    CommandButton& addCommandButton(CommandButton button);
    LineControl& addLine(LineControl line);
    ImageControl& addImage(ImageControl image);

    void composeOnto(Image& image, int scale) const override;
    bool hasOverlay() const override;
    void realize() override;

private:
    friend class FormSlotBase;
    friend void RetireForm(std::unique_ptr<Form> form);
    Form(Runtime& runtime, FormDesign design);
    // The dispatcher this form reports its load, unload and modal loops to; throws once the
    // runtime has stopped.
    Runtime& runtime() const;
    struct Overlay;
    void paintLines(const Overlay& out, TwipsScale s) const;
    void paintImages(const Overlay& out, TwipsScale s) const;
    void paintLabels(const Overlay& out, TwipsScale s) const;
    void paintButtons(const Overlay& out, TwipsScale s) const;

    Runtime& runtime_;
    std::string name_, caption_;
    int borderStyle_;
    bool showInTaskbar_;
    int startUpPosition_;
    Picture icon_;
    bool loaded_ = false, unloading_ = false, shownOnce_ = false;
    FormSlotBase* slot_ = nullptr;
    std::vector<std::unique_ptr<PictureBox>> pictureBoxes_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<Timer*> timerList_;
    std::vector<std::unique_ptr<MenuItem>> menus_;
    std::vector<std::unique_ptr<Label>> labels_;
    std::vector<std::unique_ptr<CommandButton>> buttons_;
    std::vector<std::unique_ptr<LineControl>> lines_;
    std::vector<std::unique_ptr<ImageControl>> images_;
};

// The default instance of a form class.
class FormSlotBase {
public:
    FormSlotBase();
    virtual ~FormSlotBase();
    virtual Form* current() = 0;  // the loaded instance, or null; never loads
    virtual Form& touch() = 0;    // the instance, loading it first if needed
    virtual void release() = 0;   // drops the instance (kept alive until it is safe to delete)
    static const std::vector<FormSlotBase*>& all();
};

template <class T>
class FormSlot final : public FormSlotBase {
public:
    T* operator->() { return &instance(); }
    T& operator*() { return instance(); }
    T& instance() {
        if (!obj_) {
            obj_ = std::make_unique<T>();
            T& loading = *obj_;
            loading.loadNow(this);
            // A form that unloaded itself in its own Load is retired, alive until the outermost
            // handler returns; the touch that loaded it still gets it.
            if (!obj_) return loading;
        }
        return *obj_;
    }
    Form* current() override { return obj_.get(); }
    Form& touch() override { return instance(); }
    T* peek() { return obj_.get(); }
    bool isLoaded() const { return obj_ != nullptr; }
    void release() override;

private:
    std::unique_ptr<T> obj_;
};

// Keeps an unloaded form alive until the outermost event handler has returned.
void RetireForm(std::unique_ptr<Form> form);

template <class T>
void FormSlot<T>::release() {
    if (obj_) RetireForm(std::unique_ptr<Form>(obj_.release()));
}

}  // namespace tobarin
