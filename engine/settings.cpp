/*
 * Reads and writes the tool's stored settings and checks a typed access code against a stored
 * hash. Each access builds its own QSettings through Profile and names its entry through Key, so
 * no settings object is kept between calls. The folder setting is joined with the command-line
 * folders and handed to the serial library search. The access code is stored and compared as a
 * hash, and an empty entry is first filled with the built-in one.
 */
#include "engine/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <string>
#include <vector>

#include "serial/clserial_library.h"

namespace tarnel {

namespace {

// Hash of the built-in access code; the code itself is kept nowhere.
constexpr char kDefaultAccessCodeSha256[] =
    "aaf758307145eca487adbaf0102659056f94e53250ac94a5f1285cdd43782400";

QString Key(const char* name) {
    return QStringLiteral("Setting/") + QLatin1String(name);
}

QSettings Profile() {
    return QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
}

}  // namespace

void EnsureLogSetting() {
    QSettings settings = Profile();
    if (settings.value(Key("max_log_files")).toString().isEmpty())
        settings.setValue(Key("max_log_files"), QStringLiteral("100"));
}

int MaxLogFiles() {
    // Text such as "ten" leaves ok false, and "-5" parses but is refused; both give 100, while "0"
    // is kept as 0.
    bool ok = false;
    const int value = Profile().value(Key("max_log_files")).toString().trimmed().toInt(&ok);
    return ok && value >= 0 ? value : 100;
}

QString LogDirSetting() {
    const QString folder = Profile().value(Key("log_dir")).toString();
    // A text of blanks counts as no folder, but any other text is returned untrimmed, as it was
    // written.
    return folder.trimmed().isEmpty() ? QString() : folder;
}

QStringList ClSerialPathSetting() {
    // Split as the system splits PATH: a colon is part of a Windows folder's drive (C:\SDK).
    const QStringList items =
        Profile().value(Key("clserial_path")).toString().split(QDir::listSeparator());
    QStringList folders;
    for (const QString& item : items)
        if (!item.trimmed().isEmpty()) folders << item.trimmed();
    return folders;
}

QStringList UseClSerialFolders(const QStringList& optionDirs) {
    std::vector<std::string> folders;
    QStringList warnings;
    const auto use = [&](const QString& dir, const QString& source) {
        // UTF-8, as the library search reads it (on Windows the 8-bit code page would mangle
        // names outside it).
        folders.push_back(dir.toStdString());
        // The check adds a warning and nothing more: a folder that fails it is already in the list
        // and is still handed to the search.
        const QFileInfo info(dir);
        if (!info.isDir())
            warnings << QStringLiteral("%1 \"%2\": %3")
                            .arg(source, dir,
                                 info.exists() ? QStringLiteral("not a folder")
                                               : QStringLiteral("no such folder"));
    };
    for (const QString& dir : ClSerialPathSetting())
        use(dir, QStringLiteral("the setting clserial_path names"));
    for (const QString& dir : optionDirs) use(dir, QStringLiteral("--clserial-path"));
    SetClSerialFolders(folders);
    return warnings;
}

QStringList ExtraPortsSetting() {
    // Written by hand as `extra_ports=a, b` it reads as a list; quoted, as one text.
    const QVariant value = Profile().value(Key("extra_ports"));
    // The two forms are told apart because toString() on a list of several items gives an empty
    // text, which would lose the ports.
    const QStringList items = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(QLatin1Char(','));
    QStringList names;
    for (const QString& item : items)
        if (!item.trimmed().isEmpty()) names << item.trimmed();
    return names;
}

QString AccessCodeHash(const QString& code) {
    return QString::fromLatin1(
        QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void EnsureAccessCodeSetting() {
    QSettings settings = Profile();
    if (settings.value(Key("access_code_sha256")).toString().trimmed().isEmpty())
        settings.setValue(Key("access_code_sha256"), QLatin1String(kDefaultAccessCodeSha256));
}

bool CheckAccessCode(const QString& typed) {
    EnsureAccessCodeSetting();
    // toHex() gives lower-case digits, so the stored text is lowered too and a hash entered in
    // capitals still matches.
    const QByteArray stored =
        Profile().value(Key("access_code_sha256")).toString().trimmed().toLower().toLatin1();
    const QByteArray given = AccessCodeHash(typed).toLatin1();
    if (stored.size() != given.size()) return false;
    // Compared in full every time, so the time taken says nothing about the stored hash.
    unsigned char diff = 0;
    // XOR leaves a bit set where two characters differ and OR keeps it, so diff ends at 0 only
    // when all of them are equal.
    for (qsizetype i = 0; i < given.size(); ++i) diff |= stored[i] ^ given[i];
    return diff == 0;
}

namespace {

bool StoreAccessCodeHash(const QString& hash) {
    QSettings settings = Profile();
    settings.setValue(Key("access_code_sha256"), hash);
    // setValue may leave the entry in memory for a later write; sync() writes it now, so that
    // status() can report a failure.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

bool SetAccessCode(const QString& code) {
    return StoreAccessCodeHash(AccessCodeHash(code));
}

bool ResetAccessCode() {
    return StoreAccessCodeHash(QLatin1String(kDefaultAccessCodeSha256));
}

QString SettingsLocation() {
    return Profile().fileName();
}

}  // namespace tarnel
