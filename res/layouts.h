// The main window's layout in normal and factory mode as plain data: the client size and, for
// every control that the mode places, where it goes and whether it shows. CtarnelDlg applies a
// whole table on each mode switch, so either layout is complete on its own.
#pragma once

#include <span>

#include "res/templates.h"

namespace tarnel::res::layout {

enum class Shown {
    Yes,
    No,
    Keep,  // the mode leaves the control's visibility alone (the access-code field)
};

struct Placement {
    int id;          // control of dialog 102
    PixelRect rect;  // reference pixels (res::ScaledX/ScaledY), client coordinates; a size of
                     // 0 x 0 keeps the control's own size
    Shown shown;
};

struct WindowLayout {
    int width, height;  // client size in reference pixels, fixed
    std::span<const Placement> controls;
};

extern const WindowLayout kNormal;
extern const WindowLayout kFactory;

inline const WindowLayout& ForMode(bool factory) {
    return factory ? kFactory : kNormal;
}

// Controls of the Trigger page (dialog 130) that are shown in factory mode only.
extern const std::span<const int> kTriggerFactoryOnly;

}  // namespace tarnel::res::layout
