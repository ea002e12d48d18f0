// The arguments of a `tarnel dpm` command: its files and its options. --verbose and --json may
// stand before the command word or after it (as `tarnel camera` takes them before), the
// command's own options after it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/map_picture.h"

namespace tarnel {

struct DpmArguments {
    QStringList files;
    bool verbose = false;
    bool json = false;
    int size = kDefaultPictureSize;
    QString compare;
};

// What a command takes after its word.
struct DpmCommandForm {
    const char* name;
    int files;
    bool json;     // writes JSON with --json
    bool picture;  // takes --size and --compare
};

// `args` are those after the command word; `before` holds the options given before it. On
// wrong usage says why in one line, and gives nothing.
std::optional<DpmArguments> ParseDpmArguments(const DpmCommandForm& form, const QStringList& args,
                                              const DpmArguments& before);

}  // namespace tarnel
