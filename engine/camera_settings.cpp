/*
 * Keeps one table of writable camera parameters and builds on it the steps a new value passes
 * through: reading and rounding its text, checking the range, asking whether the current mode
 * permits the change, then storing it in the session's record and running its request. A
 * SettingChange points back at its row, so the row decides which field is written and which
 * request runs. Rows may share a request, and row order fixes the sending order whatever order the
 * changes arrive in. The report helpers turn camera lines into the text pairs that values are
 * compared with.
 */
#include "engine/camera_settings.h"

#include <cmath>

#include "engine/session.h"

namespace tarnel {

namespace {

using K = SettingKind;
using A = SettingAccess;
using P = CameraParams;

// Fills the field pointer a row does not use: Integer rows carry kNoFloat, Decimal rows kNoInt.
// ApplySettings chooses the store by testing intField for null, so a new row needs exactly one
// real pointer.
constexpr std::atomic<float> P::*kNoFloat = nullptr;
constexpr std::atomic<int> P::*kNoInt = nullptr;

// The ranges are those the reply parser accepts, so a value set here is one the read-back takes.
// clang-format off
const QList<SettingDef> kSettings = {
    {"readout_mode",          Request::SetReadoutMode,      K::Integer, 0, 1,        0, A::Always, &P::readout_mode, kNoFloat},
    {"roi_start_x",           Request::SetHorizontalRegion, K::Integer, 0, 5110,     0, A::Always, &P::roi_start_x, kNoFloat},
    {"roi_end_x",             Request::SetHorizontalRegion, K::Integer, 9, 5119,     0, A::Always, &P::roi_end_x, kNoFloat},
    {"roi_start_y",           Request::SetVerticalRegion,   K::Integer, 0, 5118,     0, A::Always, &P::roi_start_y, kNoFloat},
    {"roi_end_y",             Request::SetVerticalRegion,   K::Integer, 1, 5119,     0, A::Always, &P::roi_end_y, kNoFloat},
    {"TriggerMode",           Request::SetTriggerMode,      K::Integer, 0, 2,        0, A::Always, &P::TriggerMode, kNoFloat},
    {"TriggerSource",         Request::SetTriggerSource,    K::Integer, 0, 1,        0, A::Always, &P::TriggerSource, kNoFloat},
    {"TriggerSourcePolarity", Request::SetTriggerPolarity,  K::Integer, 0, 1,        0, A::Always, &P::TriggerSourcePolarity, kNoFloat},
    {"ExposureTime_usec",     Request::SetExposure,         K::Integer, 10, 10000000, 0, A::Always, &P::ExposureTime_usec, kNoFloat},
    {"Exposure_Delay",        Request::SetExposureDelay,    K::Integer, 0, 9999999,  0, A::Always, &P::Exposure_Delay, kNoFloat},
    {"StrobOut_Delay",        Request::SetStrobeDelay,      K::Integer, 0, 9999999,  0, A::Always, &P::StrobOut_Delay, kNoFloat},
    {"StrobOut_Width",        Request::SetStrobeWidth,      K::Integer, 0, 9999999,  0, A::Always, &P::StrobOut_Width, kNoFloat},
    {"StrobOut_Enable",       Request::SetStrobeEnable,     K::Integer, 0, 1,        0, A::Always, &P::StrobOut_Enable, kNoFloat},
    {"StrobOut_Polarity",     Request::SetStrobePolarity,   K::Integer, 0, 1,        0, A::Always, &P::StrobOut_Polarity, kNoFloat},
    {"Vita25kBlackOffset",    Request::SetBlackOffset,      K::Integer, 0, 255,      0, A::Always, &P::Vita25kBlackOffset, kNoFloat},
    {"Vita25kAnalogGain",     Request::SetAnalogGain,       K::Integer, 0, 3,        0, A::Always, &P::Vita25kAnalogGain, kNoFloat},
    {"Vita25kDigitalGain",    Request::SetDigitalGain,      K::Decimal, 0.1, 32.0,   1, A::Always, kNoInt, &P::Vita25kDigitalGain},
    {"dpc_enable",            Request::SetDefectCorrection, K::Integer, 0, 1,        0, A::Always, &P::dpc_enable, kNoFloat},
    {"ffc_enable",            Request::SetPrnuCorrection,   K::Integer, 0, 1,        0, A::Always, &P::ffc_enable, kNoFloat},
    {"defect_thr_dark",       Request::SetDarkThreshold,    K::Integer, 0, 255,      0, A::Always, &P::defect_thr_dark, kNoFloat},
    {"defect_thr_hot",        Request::SetHotThreshold,     K::Integer, 0, 255,      0, A::Always, &P::defect_thr_hot, kNoFloat},
    {"ffc_offset",            Request::SetPrnuLevel,        K::Integer, 0, 255,      0, A::UserSetOrFactory, &P::ffc_offset, kNoFloat},
    {"ffc_gain",              Request::SetPrnuGain,         K::Decimal, 1.0, 1.999,  3, A::UserSetOrFactory, kNoInt, &P::ffc_gain},
    {"fpnc_enable",           Request::SetFpnCorrection,    K::Integer, 0, 1,        0, A::Factory, &P::fpnc_enable, kNoFloat},
};
// clang-format on

QString Number(const SettingDef& def, double v) {
    // The cast makes a large limit print as 10000000 and not in exponent form. Decimals print with
    // the row's digits, so 32.0 keeps its zero.
    return def.kind == K::Integer ? QString::number(static_cast<long long>(v))
                                  : QString::number(v, 'f', def.decimals);
}

// Integer texts are whole decimal numbers; decimal texts are numbers with "." as the point.
std::optional<double> ReadNumber(const SettingDef& def, const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    if (def.kind == K::Integer) {
        // The base is fixed at 10, so "0x10" fails and "010" reads as 10.
        const long long v = t.toLongLong(&ok, 10);
        return ok ? std::optional<double>(static_cast<double>(v)) : std::nullopt;
    }
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Brings a value to the digits the command carries: with 3 decimals, 1.2346 becomes round(1234.6)
// / 1000 = 1.235. Integer rows have 0 decimals, so the scale is 1 and the value is unchanged.
double Rounded(const SettingDef& def, double v) {
    const double scale = std::pow(10.0, def.decimals);
    return std::round(v * scale) / scale;
}

}  // namespace

const QList<SettingDef>& WritableSettings() {
    return kSettings;
}

// The pointer goes into the constant table, so a SettingChange can hold it without owning it. The
// match is case sensitive; an unknown key gives null.
const SettingDef* FindSetting(const QString& key) {
    for (const SettingDef& def : kSettings)
        if (key == QLatin1String(def.key)) return &def;
    return nullptr;
}

QStringList WritableKeys() {
    QStringList keys;
    for (const SettingDef& def : kSettings) keys << QLatin1String(def.key);
    return keys;
}

QString RangeText(const SettingDef& def) {
    return Number(def, def.min) + QStringLiteral(" ~ ") + Number(def, def.max);
}

std::optional<double> ParseSettingValue(const SettingDef& def, const QString& text,
                                        QString* error) {
    const auto v = ReadNumber(def, text);
    if (!v) {
        // The arguments go in through one arg() call, so a "%1" inside the typed text stays as
        // typed and is not replaced by a later argument.
        if (error)
            *error = QStringLiteral("%1: \"%2\" is not %3 (%4)")
                         .arg(QLatin1String(def.key), text,
                              def.kind == K::Integer ? QStringLiteral("a whole number")
                                                     : QStringLiteral("a number"),
                              RangeText(def));
        return std::nullopt;
    }
    // Rounding comes before the range check, so the value judged is the value returned. For
    // ffc_gain, 1.9994 becomes 1.999 and passes, while 1.9996 becomes 2 and is refused.
    const double r = Rounded(def, *v);
    if (r < def.min || r > def.max) {
        if (error)
            *error = QStringLiteral("%1: %2 is out of range (%3)")
                         .arg(QLatin1String(def.key), text, RangeText(def));
        return std::nullopt;
    }
    return r;
}

// Both sides are rounded alike before the exact comparison, so "1.5" and "1.500" match for
// ffc_gain. If either side is unreadable, the trimmed texts must be identical.
bool SameSettingValue(const SettingDef& def, const QString& a, const QString& b) {
    const auto x = ReadNumber(def, a);
    const auto y = ReadNumber(def, b);
    if (!x || !y) return a.trimmed() == b.trimmed();
    return Rounded(def, *x) == Rounded(def, *y);
}

bool MayChange(const SettingDef& def, bool factoryMode, int configSet) {
    switch (def.access) {
        case A::Always:
            return true;
        case A::UserSetOrFactory:
            return factoryMode || configSet == 1 || configSet == 2;
        case A::Factory:
            return factoryMode;
    }
    return false;
}

QList<QPair<QString, QString>> ReportPairs(const QList<QByteArray>& lines) {
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& line : lines) {
        const QString text = QString::fromLatin1(line);
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        // Skips lines with no space or with a leading one, as neither yields a key. Only the first
        // space splits, so a value may contain spaces.
        if (space <= 0) continue;
        pairs.append({text.left(space), text.mid(space + 1)});
    }
    return pairs;
}

// The first match wins when a key is repeated. A missing key gives a null string, which
// ApplyAndCompare detects with isNull().
QString ReportValue(const QList<QPair<QString, QString>>& pairs, const QString& key) {
    for (const auto& p : pairs)
        if (p.first == key) return p.second;
    return QString();
}

// Walks the table, not the changes, to get the sending order. Given roi_end_x = 99 and roi_start_x
// = 0, the roi_start_x row stores both and runs SetHorizontalRegion once; the roi_end_x row then
// finds that request in `done`. Values are not checked here, so callers must have validated them.
void ApplySettings(CSession& session, const QList<SettingChange>& changes) {
    QList<Request> done;
    for (const SettingDef& def : kSettings) {
        if (done.contains(def.request)) continue;
        // Every value of this request is stored first; its partner keeps the record's value.
        bool any = false;
        for (const SettingChange& c : changes) {
            if (c.def->request != def.request) continue;
            any = true;
            if (c.def->intField)
                (session.params.*(c.def->intField)) = static_cast<int>(c.value);
            else
                (session.params.*(c.def->floatField)) = static_cast<float>(c.value);
        }
        // Without this, requests nobody asked to change would be sent too.
        if (!any) continue;
        done.append(def.request);
        // Execute receives only the request, not the values, so the stores into session.params
        // must come first.
        session.Execute(def.request);
    }
}

}  // namespace tarnel
