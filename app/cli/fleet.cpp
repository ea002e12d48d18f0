#include "app/cli/fleet.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "app/cli/camera_command.h"
#include "app/cli/file_template.h"
#include "app/cli/fleet_file_claims.h"
#include "app/cli/fleet_output.h"
#include "app/cli/interrupts.h"
#include "app/cli/report_fault.h"
#include "app/process.h"
#include "base/console_text.h"
#include "engine/camera_settings_file.h"
#include "serial/port_name.h"
#include "serial/ports.h"

namespace tarnel::cli {

namespace {

struct CameraRun {
    QString port;
    bool found = false;
    CameraIdentity identity;
    bool unopened = false;  // under --all: the port could not be opened
    QString file;           // save and backup: this camera's output file
    int status = CameraExitOk;
    double seconds = 0;
    QString results;
    QStringList messages;
};

// What a status says in the summary.
struct StatusWords {
    int status;
    const char* text;
};
constexpr StatusWords kStatusWords[] = {
    {CameraExitOk, "ok"},
    {CameraExitUsage, "refused"},
    {CameraExitNoCamera, "no camera or port failure"},
    {CameraExitCamera, "camera answered wrongly"},
    {CameraExitFile, "file error"},
    {CameraExitInterrupted, "interrupted"},
};

// The status's words and, for a failure, the message that decided it: the last said, as a
// command ends on its cause (a second Ctrl-C's stop after the first's warning, for one).
QString ResultText(const CameraRun& run) {
    QString text = QStringLiteral("failed");
    for (const StatusWords& w : kStatusWords)
        if (w.status == run.status) text = QLatin1String(w.text);
    if (run.status != CameraExitOk && !run.messages.isEmpty())
        text += QStringLiteral(": ") + run.messages.last();
    return text;
}

// The output file a camera wrote: save and backup write theirs only when they succeed.
QString WrittenFile(const CameraRun& run) {
    return run.status == CameraExitOk ? run.file : QString();
}

// What a port name stands for, so that two names of one port ("pts/0", "/dev/pts/0", a link to
// it) run one camera once: a tty's device, its links followed; any other port its name.
QString DeviceOf(const QString& port) {
    if (ParsePortName(port.toStdString()).kind != PortKind::Tty) return port;
    const QString device = QString::fromStdString(DevicePath(port.toStdString()));
    if (device.isEmpty()) return port;
    const QString target = QFileInfo(device).canonicalFilePath();
    return target.isEmpty() ? device : target;
}

// How long a camera waits for the others' names after its own: as long as discovery takes to
// find a port silent (five "gmn" of 100 ms), so a silent port holds nobody back for longer than
// its own time-outs, and a slow camera not for its whole discovery.
constexpr std::chrono::milliseconds kNameWait{500};

bool CannotOpen(const QList<CSession::ProbedPort>& scan) {
    return std::any_of(scan.begin(), scan.end(), [](const CSession::ProbedPort& p) {
        return p.probe.result == PortProbe::CannotOpen;
    });
}

class Fleet {
public:
    Fleet(const CameraOptions& options, const FleetJob& job, bool mapLoaded, QStringList ports)
        : m_options(options),
          m_job(job),
          m_mapLoaded(mapLoaded),
          m_output(ports, RedrawsInPlace(stderr)) {
        if (job.writesFile && NeedsAnswers(options.args.value(0))) m_claims.emplace(ports);
        for (const QString& port : ports) {
            CameraRun run;
            run.port = port;
            m_runs.push_back(run);
        }
    }

    int Run() {
        if (m_job.transfers) CatchInterrupts();
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < m_runs.size(); ++i)
            threads.emplace_back([this, i] { RunCamera(i); });
        for (std::thread& t : threads) t.join();
        if (m_job.transfers) ReleaseInterrupts();
        m_output.Finish();
        return Report();
    }

private:
    void RunCamera(std::size_t index) {
        CameraRun& run = m_runs[index];
        QElapsedTimer clock;
        clock.start();
        const bool hold = m_options.all && !m_options.verbose;
        FleetSink sink(m_output, static_cast<int>(index), hold);
        ConsoleControls ui(m_options.verbose, sink);
        CSession session(ui);
        SetUpSession(session, m_options);
        session.mapLoaded = m_mapLoaded;
        CameraOptions mine = m_options;
        mine.ports = QStringList{run.port};
        const CameraContext context{mine, ui, session};
        const int camera = static_cast<int>(index);
        bool named = false;
        const auto name = [&] {
            if (named) return;
            named = true;
            if (m_job.writesFile && run.found)
                run.file = ExpandTemplate(
                    m_options.args[0], {run.identity.deviceSerial, run.port, run.identity.model});
            if (m_claims) m_claims->Named(camera, run.file);
        };
        QString refusal;
        try {
            session.SetPorts(mine.ports);
            run.found = session.FindCamera();
            if (run.found) {
                sink.Found();
                run.identity = IdentityOf(session);
            }
            name();
            if (run.found && m_claims)
                refusal = m_claims->Claim(camera, FleetFileClaims::Clock::now() + kNameWait);
            if (!run.found) {
                // Under --all a port that could not be opened is a failure, said as `list` says
                // it; one where nobody answers is simply no camera.
                run.unopened = m_options.all && CannotOpen(session.LastScan());
                if (run.unopened) sink.Found();
                if (!m_options.all || run.unopened)
                    for (const QString& line : WhyNoCamera(session.LastScan(), false))
                        context.Err(run.unopened ? QStringLiteral("cannot open: ") + line : line);
                run.status = CameraExitNoCamera;
            } else if (const QString fault =
                           LackingFault(session.LastReport(), ConfigReport::IdentityKeys());
                       !fault.isEmpty()) {
                // Its row, its JSON object and its file are named from the report.
                context.Err(fault);
                run.status = CameraExitCamera;
            } else if (!refusal.isEmpty()) {
                context.Err(refusal);
                run.status = CameraExitUsage;
            } else if (m_job.transfers && InterruptPresses().count > 0) {
                // As for one camera, where Ctrl-C before the transfer ends the program: a press
                // while this camera was found (or another's transfer ran) keeps this one from
                // starting, rather than being taken for a press during its transfer.
                context.Err(QStringLiteral("Ctrl-C before the transfer began; nothing sent"));
                run.status = CameraExitInterrupted;
            } else {
                if (m_job.writesFile) mine.args[0] = run.file;
                run.status = m_job.writesFile ? CheckOutputFile(context, run.file) : -1;
                if (run.status < 0) run.status = m_job.run(context);
            }
            ui.EndLine();
            session.Port().Close();
        } catch (const CSerialException& e) {
            context.Err(QStringLiteral("port failure: %1").arg(SystemText(e)));
            run.status = CameraExitNoCamera;
            name();
        }
        sink.Flush();
        run.results = sink.Results();
        run.messages = sink.Messages();
        run.seconds = clock.elapsed() / 1000.0;
    }

    // The cameras that take part: every named port, or under --all the ports where one answered
    // and those that could not be opened.
    std::vector<const CameraRun*> Cameras() const {
        std::vector<const CameraRun*> cameras;
        for (const CameraRun& run : m_runs)
            if (run.found || run.unopened || !m_options.all) cameras.push_back(&run);
        return cameras;
    }

    int Report() {
        const auto cameras = Cameras();
        if (m_options.all) {
            const auto without = m_runs.size() - cameras.size();
            if (cameras.empty()) {
                WriteText(stderr, QStringLiteral("tarnel camera: no camera answers on %1 ports\n")
                                      .arg(m_runs.size()));
                // A script reads an array whatever was found.
                if (m_options.json) WriteText(stdout, QStringLiteral("[]\n"));
                return CameraExitNoCamera;
            }
            if (without > 0)
                WriteText(stderr,
                          QStringLiteral("tarnel camera: %1 of %2 ports answered as no camera\n")
                              .arg(without)
                              .arg(m_runs.size()));
        }
        int status = CameraExitOk;
        for (const CameraRun* run : cameras) status = std::max(status, run->status);
        if (m_options.json)
            PrintJson(cameras);
        else
            PrintText(cameras);
        return status;
    }

    void PrintText(const std::vector<const CameraRun*>& cameras) {
        QString text;
        for (const CameraRun* run : cameras) {
            QStringList lines = run->results.split(QLatin1Char('\n'));
            if (lines.last().isEmpty()) lines.removeLast();
            for (const QString& line : lines)
                text += run->port + QStringLiteral(": ") + line + '\n';
        }
        // The summary: one row per camera, the columns as wide as their widest entry.
        const QStringList heads{QStringLiteral("PORT"), QStringLiteral("SERIAL"),
                                QStringLiteral("TIME"), QStringLiteral("RESULT")};
        QList<QStringList> rows{heads};
        for (const CameraRun* run : cameras)
            rows.append({run->port,
                         run->identity.deviceSerial.isEmpty() ? QStringLiteral("-")
                                                              : run->identity.deviceSerial,
                         QStringLiteral("%1 s").arg(run->seconds, 0, 'f', 1), ResultText(*run)});
        QList<qsizetype> widths(heads.size(), 0);
        for (const QStringList& row : rows)
            for (qsizetype c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row[c].size());
        for (const QStringList& row : rows) {
            QString line;
            for (qsizetype c = 0; c + 1 < row.size(); ++c)
                line += row[c].leftJustified(widths[c] + 2);
            text += line + row.last() + QLatin1Char('\n');
        }
        WriteText(stdout, text);
    }

    void PrintJson(const std::vector<const CameraRun*>& cameras) {
        QJsonArray array;
        for (const CameraRun* run : cameras) {
            QJsonObject o{{QStringLiteral("port"), run->port},
                          {QStringLiteral("status"), run->status},
                          {QStringLiteral("result"), ResultText(*run)},
                          {QStringLiteral("seconds"), run->seconds}};
            if (run->found) {
                o.insert(QStringLiteral("model"), run->identity.model);
                o.insert(QStringLiteral("device_serial_number"), run->identity.deviceSerial);
            }
            if (const QString file = WrittenFile(*run); !file.isEmpty())
                o.insert(QStringLiteral("file"), file);
            // info and show give a JSON object of their own; the others their text.
            const QJsonDocument doc = QJsonDocument::fromJson(run->results.toUtf8());
            if (doc.isObject())
                o.insert(QStringLiteral("output"), doc.object());
            else if (!run->results.isEmpty())
                o.insert(QStringLiteral("output"), run->results);
            o.insert(QStringLiteral("messages"), QJsonArray::fromStringList(run->messages));
            array.append(o);
        }
        WriteText(stdout, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    }

    const CameraOptions& m_options;
    const FleetJob& m_job;
    bool m_mapLoaded;
    FleetOutput m_output;
    std::optional<FleetFileClaims> m_claims;  // when the output files' names need answers
    std::vector<CameraRun> m_runs;
};

}  // namespace

int RunFleet(const CameraOptions& options, const FleetJob& job, bool mapLoaded) {
    QStringList ports;
    QStringList devices;
    for (const QString& port : options.all ? PortsToProbe(CameraOptions{}) : options.ports) {
        const QString device = DeviceOf(port);
        if (devices.contains(device)) continue;
        devices.append(device);
        ports.append(port);
    }
    if (ports.isEmpty()) {
        WriteText(stderr, QStringLiteral("tarnel camera: no serial port to probe\n"));
        return CameraExitNoCamera;
    }
    // Once for all cameras; with --verbose each camera's log says it.
    if (!options.verbose)
        for (const QString& note : PortListNotes())
            WriteText(stderr, QStringLiteral("tarnel camera: ") + note);
    Fleet fleet(options, job, mapLoaded, ports);
    return fleet.Run();
}

}  // namespace tarnel::cli
