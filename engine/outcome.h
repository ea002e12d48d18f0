// How a request that a caller acts on ended: the defect-map backup (49) and download (50) and
// the settings-file jobs. The window shows the log and ignores it; the command line turns it
// into its exit status and message, so no caller ever reads the log's text.
#pragma once

#include <QMetaType>

namespace tarnel {

struct Outcome {
    enum class Kind {
        Done,
        Cancelled,      // the operator stopped it, or declined the file dialog
        NoAnswer,       // the camera fell silent, or did not confirm
        Corrupted,      // what the camera sent cannot be used, or is not what it was given
        CountMismatch,  // a count the camera sent disagrees with what it sent
        FileError,      // a file could not be read or written: `error` says why
    };
    Kind kind = Kind::Done;
    int error = 0;  // the errno of a FileError

    static Outcome Of(Kind kind, int error = 0) { return Outcome{kind, error}; }
    bool operator==(const Outcome&) const = default;
};

}  // namespace tarnel

Q_DECLARE_METATYPE(tarnel::Outcome)
Q_DECLARE_METATYPE(tarnel::Outcome::Kind)
