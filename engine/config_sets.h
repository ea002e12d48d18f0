// The camera's stored configuration sets, as the main window's set selector and buttons use
// them.
#pragma once

#include "engine/requests.h"

namespace tarnel {

// The request behind the "Save" button: the factory set is written with "SaveConfig", and only
// in factory mode; every other case stores the active set with "sct".
constexpr Request SaveRequest(bool factoryMode, int configSet) {
    return factoryMode && configSet == 0 ? Request::SaveFactoryConfig : Request::StoreConfigSet;
}

}  // namespace tarnel
