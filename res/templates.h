// Dialog templates: every dialog is a table of controls (id, kind, text, placement, style) held
// as plain data. res/builder_ui.h turns a table into widgets. No widgets here, so the tables can
// be inspected by tests and tools without a display.
#pragma once

#include <QString>
#include <span>

namespace tarnel::res {

enum class Kind {
    Label,      // static text; AlignRight / AlignCenter / WordWrap
    Icon,       // the application icon
    Edit,       // one-line edit; Password / ReadOnly / AlignRight / AlignCenter / Digits / NoBorder
    RichEdit,   // the log console
    Button,     // push button
    DefButton,  // default push button of a modal dialog
    Check,      // check box
    Radio,      // radio button; GroupStart begins a new exclusive group
    Group,      // group box frame, drawn behind the controls it surrounds
    DropList,   // drop-down list; Sorted keeps rows in case-insensitive order
    ListBox,    // list box
    Slider,     // horizontal slider; Ticks draws tick marks
    UpDown,     // spin arrows (an up-down control); Buddy attaches them to the edit before them
    Tab,        // tab control: a tab bar on top, pages are its children
};

enum Style : unsigned {
    None = 0,
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    Password = 1u << 2,
    ReadOnly = 1u << 3,
    Sorted = 1u << 4,
    AlignRight = 1u << 5,
    AlignCenter = 1u << 6,
    WordWrap = 1u << 7,
    VScroll = 1u << 8,
    HScroll = 1u << 9,
    GroupStart = 1u << 10,
    Digits = 1u << 11,
    NoBorder = 1u << 12,
    Ticks = 1u << 13,
    Pixels = 1u << 14,  // placement is given in pixels, not dialog units
    Buddy = 1u << 15,   // spin arrows attached to the edit before them in the table
};

// Controls without an identifier (most labels and group boxes).
constexpr int kNoId = -1;

struct ControlTemplate {
    int id;
    Kind kind;
    const char* text;  // UTF-8; nullptr or "" for none
    int x, y, w, h;    // dialog units unless Pixels
    unsigned style = None;
    const char* name = nullptr;  // accessible name of a control without text
};

struct DialogTemplate {
    int id;
    const char* caption;  // nullptr for child dialogs (pages)
    int w, h;             // dialog units
    std::span<const ControlTemplate> controls;
};

// Dialog units of the 8-point dialog font at 96 dpi, rounded half away from zero.
constexpr int DluX(int x) {
    return x >= 0 ? (x * 3 + 1) / 2 : -((-x * 3 + 1) / 2);
}
constexpr int DluY(int y) {
    return y >= 0 ? (y * 13 + 4) / 8 : -((-y * 13 + 4) / 8);
}

struct PixelRect {
    int x, y, w, h;
};
PixelRect ToPixels(const ControlTemplate& c);

// The template of a dialog id from res/ids.h, or nullptr.
const DialogTemplate* FindTemplate(int dlg);
// The control `id` of a template, or nullptr.
const ControlTemplate* FindControl(const DialogTemplate& t, int id);

// Page tables, one file each (template_<page>.cpp), so a page's controls are added in one place.
extern const DialogTemplate kMainPageTemplate;  // 129, CDlg_1st
extern const DialogTemplate kTriggerTemplate;   // 130, CDlg_2nd
extern const DialogTemplate kGainTemplate;      // 131, CDlg_3rd
extern const DialogTemplate kIspTemplate;       // 133, CDlg_5th
extern const DialogTemplate kSensorTemplate;    // 136, CDlg_6th
extern const DialogTemplate kFpnTemplate;       // 137, CDlg_7th

}  // namespace tarnel::res
