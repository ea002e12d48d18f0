/*
 * Measures text in terminal columns and turns that into rows: each code point counts 0, 1 or 2
 * columns, and the sum is rounded up to whole rows.
 */
#include "app/cli/terminal_width.h"

#include <algorithm>

namespace tarnel::cli {

namespace {

struct CodeRange {
    char32_t first, last;
};

// The code points a terminal shows two columns wide (Unicode's East Asian Wide and Fullwidth,
// and the emoji blocks).
constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

int CodePointColumns(char32_t c) {
    // The category is asked before the wide table, so a combining mark inside a wide range, such
    // as U+302A, counts 0 and not 2.
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
            return 0;
        default:
            break;
    }
    for (const CodeRange& r : kWide)
        if (c >= r.first && c <= r.last) return 2;
    return 1;
}

}  // namespace

int DisplayColumns(const QString& text) {
    int columns = 0;
    for (const char32_t c : text.toUcs4()) columns += CodePointColumns(c);
    return columns;
}

int TerminalRows(const QString& line, int columns) {
    if (columns <= 0) return 1;
    // On 80 columns, a line of 81 gives 160 / 80 = 2 rows and one of 80 gives 159 / 80 = 1; an
    // empty line gives 0, raised to 1.
    return std::max(1, (DisplayColumns(line) + columns - 1) / columns);
}

}  // namespace tarnel::cli
