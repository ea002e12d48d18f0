// Templates of the main window, the About box, the port chooser and the two placeholder pages.
// The six working pages keep their tables in template_<page>.cpp.
#include "res/templates.h"

#include "res/ids.h"

namespace tarnel::res {

namespace {

namespace m = idc::main;

// Dialog 102, CtarnelDlg: 341 x 410 dialog units (client 512 x 666 pixels in the reference font).
const ControlTemplate kMainControls[] = {
    {m::LogConsole, Kind::RichEdit, nullptr, 7, 287, 327, 98, ReadOnly | VScroll | HScroll,
     "Log console"},
    {m::CommandLine, Kind::Edit, nullptr, 59, 389, 220, 14, None, "Command line"},
    {m::Clear, Kind::Button, "Clear", 284, 389, 50, 14},
    {m::PortSelector, Kind::DropList, nullptr, 7, 8, 50, 279, Sorted | VScroll | Disabled,
     "Serial port"},
    {m::Scan, Kind::Button, "Scan", 61, 7, 40, 14, Disabled},
    {m::Tabs, Kind::Tab, nullptr, 7, 34, 327, 250, None, "Pages"},
    {m::ConfigSelector, Kind::DropList, nullptr, 105, 8, 50, 273, Sorted | VScroll,
     "Configuration set"},
    {m::Load, Kind::Button, "Load", 159, 7, 34, 14, Hidden},
    {m::Reflash, Kind::Button, "Reflash", 197, 7, 34, 14, Hidden},
    {m::Save, Kind::Button, "Save", 235, 7, 34, 14},
    {m::Reset, Kind::Button, "Reset", 273, 7, 34, 14},
    {m::PadUp, Kind::Button, nullptr, 317, 7, 7, 7, Hidden, "Pad up"},
    {m::PadDown, Kind::Button, nullptr, 317, 17, 7, 7, Hidden, "Pad down"},
    {m::PadLeft, Kind::Button, nullptr, 311, 12, 7, 7, Hidden, "Pad left"},
    {m::PadRight, Kind::Button, nullptr, 323, 12, 7, 7, Hidden, "Pad right"},
    {m::AccessCode, Kind::Edit, nullptr, 7, 22, 50, 12, Password | Hidden, "Access code"},
    {m::Temperature, Kind::Button, "25.00C", 7, 389, 50, 14},
};

// Dialog 100, CAboutDlg.
const ControlTemplate kAboutControls[] = {
    {idc::about::Icon, Kind::Icon, nullptr, 14, 14, 21, 20, None, "tarnel"},
    {idc::about::Version, Kind::Label, "tarnel, Version %1", 42, 14, 114, 8},
    {idc::Ok, Kind::DefButton, "OK", 113, 41, 50, 14},
};

// Dialog 134, CDlg_Select_Com.
const ControlTemplate kSelectComControls[] = {
    {idc::selectcom::List, Kind::ListBox, nullptr, 7, 7, 91, 80, VScroll, "Answering ports"},
    {idc::Ok, Kind::DefButton, "OK", 7, 90, 43, 12},
    {idc::Cancel, Kind::Button, "Cancel", 55, 90, 43, 12},
};

// Dialogs 132 and 138, CDlg_4th and CDlg_8th: placeholders with one hidden label.
const ControlTemplate kGammaControls[] = {
    {idc::gamma::Label, Kind::Label, "Dialog #4 - Gamma", 7, 221, 62, 8, Hidden},
};
const ControlTemplate kBlankControls[] = {
    {idc::blank::Label, Kind::Label, "Dialog #8 - ...", 7, 325, 67, 8, Hidden},
};

// The controls member is a span over the static table above. Its length comes from the array type,
// so a row can be added without updating a count, and the table has to outlive the template.
const DialogTemplate kMain{dlg::Main, "tarnel", 341, 410, kMainControls};
const DialogTemplate kAbout{dlg::About, "About tarnel", 170, 62, kAboutControls};
const DialogTemplate kSelectCom{dlg::SelectCom, "Serial Port Selections", 105, 109,
                                kSelectComControls};
const DialogTemplate kGamma{dlg::Gamma, nullptr, 332, 340, kGammaControls};
const DialogTemplate kBlank{dlg::Blank, nullptr, 332, 340, kBlankControls};

}  // namespace

namespace {
// Shared state behind the one-argument conversions, ScaledX, ScaledY and ToPixels. It has no lock.
DialogBase g_base = kReferenceBase;
}  // namespace

DialogBase CurrentBase() {
    return g_base;
}

// Affects later conversions only: rectangles already computed by ToPixels keep the old base, so
// set it before building a dialog.
void SetCurrentBase(DialogBase base) {
    g_base = base;
}

int DluX(int x) {
    // Picks the two-argument constexpr overload. In the reference base the main window's 341 units
    // give 341 * 6 / 4 = 511.5, rounded to 512.
    return DluX(x, g_base);
}

int DluY(int y) {
    return DluY(y, g_base);
}

int ScaledX(int x) {
    // The input is already in pixels, so the divisor is the reference width, not 4. With a base
    // width of 7, 100 pixels become 116.67, rounded to 117; in the reference base the value is
    // unchanged.
    return MulDivRounded(x, g_base.x, kReferenceBase.x);
}

int ScaledY(int y) {
    return MulDivRounded(y, g_base.y, kReferenceBase.y);
}

PixelRect ToPixels(const ControlTemplate& c) {
    if (c.style & Pixels) return {c.x, c.y, c.w, c.h};
    // Position and size are rounded separately, so a right edge can land one pixel off its own
    // conversion. In the reference base x 7 and w 327 give 11 + 491 = 502, while 334 units give
    // 501.
    return {DluX(c.x), DluY(c.y), DluX(c.w), DluY(c.h)};
}

// The result points to a static template, so callers must not free it. A new dialog needs a case
// here besides its table, or its id yields nullptr.
const DialogTemplate* FindTemplate(int dlg) {
    switch (dlg) {
        case dlg::About:
            return &kAbout;
        case dlg::Main:
            return &kMain;
        case dlg::MainPage:
            return &kMainPageTemplate;
        case dlg::Trigger:
            return &kTriggerTemplate;
        case dlg::Gain:
            return &kGainTemplate;
        case dlg::Gamma:
            return &kGamma;
        case dlg::Isp:
            return &kIspTemplate;
        case dlg::SelectCom:
            return &kSelectCom;
        case dlg::SensorReg:
            return &kSensorTemplate;
        case dlg::Fpn:
            return &kFpnTemplate;
        case dlg::Blank:
            return &kBlank;
        default:
            return nullptr;
    }
}

// Returns the first match in table order, as a pointer into the table itself. Ids should be unique
// within a template to be found; kNoId is shared by many rows, so searching for it gives merely
// the first of them, such as the "Vita25k Registers" group in kSensorTemplate.
const ControlTemplate* FindControl(const DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace tarnel::res
