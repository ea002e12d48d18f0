#include "app/cli/access_code.h"

#include <cstdlib>

#include "app/cli/hidden_input.h"

namespace tarnel::cli {

std::optional<QString> ReadAccessCode(QString& error) {
    if (const char* env = std::getenv("TARNEL_ACCESS_CODE")) return QString::fromLocal8Bit(env);
    if (auto typed = ReadHiddenLine("Access code: ")) return typed;
    error = QStringLiteral(
        "--factory needs the access code: no terminal to ask for it, and "
        "TARNEL_ACCESS_CODE is not set");
    return std::nullopt;
}

}  // namespace tarnel::cli
