/*
 * Writes text as UTF-16 where the stream takes it, else as flushed UTF-8, and decodes UTF-8 into
 * `QString`.
 */
#include "base/console_text.h"

namespace tarnel {

void WriteText(std::FILE* stream, const QString& text) {
    if (TakesWideText(stream) && WriteWideText(stream, text)) return;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString SystemText(std::string_view text) {
    // The length is passed because a `string_view` need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString SystemText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace tarnel
