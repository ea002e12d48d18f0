// config: the camera's stored configuration sets, through the requests of the window's set
// selector and its "Save" button.
#include "app/cli/camera_command.h"
#include "app/cli/camera_context.h"
#include "app/cli/report_fault.h"
#include "engine/config_sets.h"

namespace tarnel::cli {

namespace {

// The sets by index, named as the defect-map files name them.
const char* const kSetNames[] = {"Factory", "User1", "User2"};

// An index outside 0 to 2 still gives a printable text: 7 becomes "(set 7)".
QString SetName(int index) {
    return index >= 0 && index < 3 ? QLatin1String(kSetNames[index])
                                   : QStringLiteral("(set %1)").arg(index);
}

// The reverse of SetName, ignoring case: "user1" gives 1. A name not in the table gives -1.
int SetIndex(const QString& name) {
    for (int i = 0; i < 3; ++i)
        if (name.compare(QLatin1String(kSetNames[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The camera's replies logged since entry `from`.
QString RepliesSince(const CameraContext& c, qsizetype from) {
    // The caller must note the log's length before its request; an empty result then means that no
    // reply came.
    QString replies;
    const auto entries = c.ui.LogEntries();
    for (qsizetype i = from; i < entries.size(); ++i)
        if (entries[i].type == LogReply) replies += entries[i].text;
    return replies;
}

// Stores into the set that is active now; factory mode and that set together choose the request.
// Any reply text counts as an answer, and its wording is not examined.
int Save(const CameraContext& c) {
    const int set = c.session.configSet;
    const Request request = SaveRequest(c.session.factoryMode, set);
    const qsizetype from = c.ui.LogEntries().size();
    c.session.Execute(request);
    if (RepliesSince(c, from).isEmpty()) {
        c.Err(QStringLiteral("no answer to \"%1\"")
                  .arg(request == Request::SaveFactoryConfig ? QStringLiteral("SaveConfig")
                                                             : QStringLiteral("sct %1").arg(set)));
        return CameraExitCamera;
    }
    c.Out(QStringLiteral("settings stored into %1\n").arg(SetName(set)));
    return CameraExitOk;
}

int Switch(const CameraContext& c, int wanted) {
    const int active = c.session.configSet;
    // As the selector: choosing the active set asks nothing.
    if (wanted == active) {
        c.Out(SetName(active) + QLatin1Char('\n'));
        return CameraExitOk;
    }
    // The request takes no argument, so the wanted index is handed over through the session and
    // must be set before Execute.
    c.session.configSet = wanted;
    c.session.Execute(Request::SelectConfigSet);
    // Then the window's read-back ("gci" and the report): the camera says which set is active.
    c.session.configSet = -1;
    // The -1 set above survives if the read-back brings no answer, which keeps silence apart from
    // a set the camera really named.
    c.session.Execute(Request::ReadBack);
    const int now = c.session.configSet;
    // Printed whatever the outcome: "Factory -> User1", or "Factory -> ?" when nothing was
    // reported.
    c.Out(QStringLiteral("%1 -> %2\n")
              .arg(SetName(active), now < 0 ? QStringLiteral("?") : SetName(now)));
    if (now != wanted) {
        c.Err(now < 0 ? QStringLiteral("no answer to \"gci\"")
                      : QStringLiteral("the camera reports %1 active, not %2")
                            .arg(SetName(now), SetName(wanted)));
        return CameraExitCamera;
    }
    const int status = CheckReport(c, ConfigReport::ReportKeys());
    return status >= 0 ? status : CameraExitOk;
}

}  // namespace

// Returns -1 when the arguments may be used. Unknown names have to be stopped here, since
// RunConfig passes SetIndex's result straight to Switch, where -1 stands for no answer.
int CheckConfigArguments(const CameraOptions& o, QString& error) {
    if (o.save && !o.args.isEmpty()) {
        error = QStringLiteral("config takes a set or --save, not both");
        return CameraExitUsage;
    }
    if (!o.args.isEmpty() && SetIndex(o.args[0]) < 0) {
        error = QStringLiteral("unknown set \"%1\"; the sets are Factory, User1 and User2")
                    .arg(o.args[0]);
        return CameraExitUsage;
    }
    return -1;
}

// Without --save or a set name it sends nothing and prints the active set the session already
// knows.
int RunConfig(const CameraContext& c) {
    if (c.options.save) return Save(c);
    if (!c.options.args.isEmpty()) return Switch(c, SetIndex(c.options.args[0]));
    c.Out(SetName(c.session.configSet) + QLatin1Char('\n'));
    return CameraExitOk;
}

}  // namespace tarnel::cli
