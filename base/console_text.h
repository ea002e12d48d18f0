// How the command line's text reaches people and programs, and how text from the system and from
// this code's exceptions becomes a QString. Every std::string and char text here is UTF-8: the
// Windows files turn the system's UTF-16 into it where it arises (serial/system_win32.h), and
// Linux speaks UTF-8. Read as the ANSI code page instead, "Accès refusé" would show as
// "AccÃ¨s refusÃ©".
#pragma once

#include <QString>
#include <cstdio>
#include <exception>
#include <string_view>

namespace tarnel {

// Writes `text` to `stream` at once (flushed). A Windows console takes it as UTF-16, whatever its
// code page; files, pipes and Linux terminals get UTF-8.
void WriteText(std::FILE* stream, const QString& text);

// Whether `stream` is a console that takes UTF-16 (WriteConsoleW): on Windows when its handle is a
// console; never on Linux, where a terminal reads bytes.
bool TakesWideText(std::FILE* stream);
// WriteText's way to such a console: false when nothing could be written there.
bool WriteWideText(std::FILE* stream, const QString& text);

// A text of the system's or of this code's own, e.g. ErrnoText's.
QString SystemText(std::string_view text);
// An exception's what().
QString SystemText(const std::exception& e);

}  // namespace tarnel
