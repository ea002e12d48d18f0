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

// The size of a dialog unit in pixels of the dialog font: `x` is the font's average letter width,
// four units across; `y` its height, eight units down. A dialog laid out in these units grows
// with its font, so a taller or wider font still fits its controls.
struct DialogBase {
    int x, y;
};
// 8-point Tahoma at 96 dpi, the font the pixel layouts of res/layouts.h were drawn in.
inline constexpr DialogBase kReferenceBase{6, 13};

// value * num / den, rounded half away from zero.
constexpr int MulDivRounded(int value, int num, int den) {
    const long long n = static_cast<long long>(value) * num;
    return static_cast<int>(n >= 0 ? (2 * n + den) / (2 * den) : -((-2 * n + den) / (2 * den)));
}
constexpr int DluX(int x, DialogBase base) {
    return MulDivRounded(x, base.x, 4);
}
constexpr int DluY(int y, DialogBase base) {
    return MulDivRounded(y, base.y, 8);
}

// The base the dialogs are built with: the dialog font's (res::UseDialogFont), kReferenceBase
// before it is set. GUI thread only.
DialogBase CurrentBase();
void SetCurrentBase(DialogBase base);
// Dialog units in pixels of the current base.
int DluX(int x);
int DluY(int y);
// A length in pixels of the reference font, in pixels of the current base.
int ScaledX(int x);
int ScaledY(int y);

struct PixelRect {
    int x, y, w, h;
};
// A control's place in pixels of the current base (a Pixels placement as it stands).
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
