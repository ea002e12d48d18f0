// The factory-mode access code for `tarnel camera --factory`: from TARNEL_ACCESS_CODE, or typed
// at the terminal without echo.
#pragma once

#include <QString>
#include <optional>

namespace tarnel::cli {

// nullopt with `error` when there is neither the variable nor a terminal to ask.
std::optional<QString> ReadAccessCode(QString& error);

}  // namespace tarnel::cli
