// The camera's writable settings as data: the camera's key, the request a page posts to change
// it, its range, and when the window lets an operator change it. `tarnel camera set`, the
// settings files and their loading all go through this one table.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "engine/params.h"
#include "engine/requests.h"

namespace tarnel {

class CSession;

enum class SettingKind { Integer, Decimal };

// When the window offers the control: always, only in factory mode or with a user set active
// (the restricted ISP controls), or only in factory mode (the factory-only pages).
enum class SettingAccess { Always, UserSetOrFactory, Factory };

struct SettingDef {
    const char* key;  // the camera's own name
    Request request;  // posted after the value is stored, as the page does
    SettingKind kind;
    double min;
    double max;
    int decimals;  // Decimal: the digits the command carries
    SettingAccess access;
    std::atomic<int> CameraParams::*intField;
    std::atomic<float> CameraParams::*floatField;
};

// Every writable setting, in an order the camera accepts them in (readout mode before the
// region, the region before what depends on it).
const QList<SettingDef>& WritableSettings();
const SettingDef* FindSetting(const QString& key);
QStringList WritableKeys();

// "10 ~ 10000000", "0.1 ~ 32.0".
QString RangeText(const SettingDef& def);
// The value read from operator or file text; nullopt when it is no number of the kind or lies
// outside the range (`error` then says which and names the range).
std::optional<double> ParseSettingValue(const SettingDef& def, const QString& text,
                                        QString* error = nullptr);
// Equal at the precision the camera keeps. Texts that are no numbers compare as texts.
bool SameSettingValue(const SettingDef& def, const QString& a, const QString& b);
// Whether the window would let the operator change it now.
bool MayChange(const SettingDef& def, bool factoryMode, int configSet);

// A parameter report ("key value" lines) as (key, value) pairs in report order.
QList<QPair<QString, QString>> ReportPairs(const QList<QByteArray>& lines);
QString ReportValue(const QList<QPair<QString, QString>>& pairs, const QString& key);

struct SettingChange {
    const SettingDef* def;
    double value;
};

// Stores each value where the page stores it and runs the page's request, in table order; two
// values of one request (a region's start and end) go out in one command. Worker thread.
void ApplySettings(CSession& session, const QList<SettingChange>& changes);

}  // namespace tarnel
