/*
 * Turns the command line of `tarnel camera` into one run of an operation and an exit status. The
 * table kCommands drives it: Parse checks the arguments against a command's row, and
 * RunCameraCommand reads the same row to decide whether to prepare files, look for a camera,
 * expand a file name or hand over to the fleet. Steps that may end the run share one convention:
 * -1 means go on, a value from 0 up is the exit status. Usage and file preparation come before
 * Connect, so mistakes found there end the run before it probes a port.
 */
#include "app/cli/camera_command.h"

#include <QCommandLineParser>
#include <cstdio>

#include "app/cli/access_code.h"
#include "app/cli/camera_context.h"
#include "app/cli/file_template.h"
#include "app/cli/fleet.h"
#include "app/cli/report_fault.h"
#include "app/usage_error.h"
#include "base/console_text.h"
#include "engine/camera_settings_file.h"
#include "engine/settings.h"
#include "serial/ports.h"

namespace tarnel {

namespace {

using cli::CameraContext;
using cli::CameraOptions;

// For messages printed before the console controls exist; from then on CameraContext::Err is used.
void PrintErr(const QString& text) {
    WriteText(stderr, text);
}

// An option of a command's own, given among its arguments.
struct Flag {
    // Compared whole, dashes included; null marks the end of a list.
    const char* name;
    // Says which bool of CameraOptions the flag sets, so Parse needs no branch per flag.
    bool CameraOptions::*field;
};
// The empty last element has a null name, which is where the loops over a flag list stop; a list
// without it would be read past its end.
constexpr Flag kConfigFlags[] = {{"--save", &CameraOptions::save}, {}};
constexpr Flag kLoadFlags[] = {{"--force", &CameraOptions::force},
                               {"--check", &CameraOptions::check},
                               {"--diff", &CameraOptions::diff},
                               {}};
constexpr Flag kDownloadFlags[] = {{"--verify", &CameraOptions::verify}, {}};

// One row of the command table. The members with defaults come last, so a row spells them out only
// as far as it differs from a plain command that uses one camera.
struct Command {
    const char* name;
    // Both limits are compared with the arguments left after flags and --json have been taken out.
    int minArgs;
    int maxArgs;  // -1: no limit; the command's own flags not counted
    // Gives the final exit status, so unlike `prepare` and `check` it has no "go on" value.
    int (*run)(const CameraContext&);
    bool json;                                     // --json applies
    int (*prepare)(const CameraContext&);          // file checks before the camera; may be null
    const Flag* flags;                             // its own options, ended by one without a name
    // Returns -1 to go on, else the exit status with the reason in the string; null when the
    // counts are check enough.
    int (*check)(const CameraOptions&, QString&);  // argument checks without the camera
    bool connects = true;                          // runs on the one camera found
    bool writesFile = false;  // its argument names the output file: a template per camera
    bool transfers = false;   // moves a defect map
};

// The rows are positional, so a member added to Command before the defaulted ones shifts every
// row. For `set` the limits only demand two arguments and do not require an even number. `list`
// turns `connects` off and so skips both Connect and the fleet.
const Command kCommands[] = {
    {"list", 0, 0, cli::RunList, true, nullptr, nullptr, nullptr, false},
    {"info", 0, 0, cli::RunInfo, true, nullptr, nullptr, nullptr},
    {"show", 0, 0, cli::RunShow, true, nullptr, nullptr, nullptr},
    {"send", 1, -1, cli::RunSend, false, nullptr, nullptr, nullptr},
    {"set", 2, -1, cli::RunSet, false, nullptr, nullptr, cli::CheckSetArguments},
    {"config", 0, 1, cli::RunConfig, false, nullptr, kConfigFlags, cli::CheckConfigArguments},
    {"save", 1, 1, cli::RunSave, false, nullptr, nullptr, nullptr, true, true},
    {"load", 1, 1, cli::RunLoad, true, cli::PrepareLoad, kLoadFlags, nullptr},
    {"backup", 1, 1, cli::RunBackup, false, nullptr, nullptr, nullptr, true, true, true},
    {"download", 1, 1, cli::RunDownload, false, cli::PrepareDownload, kDownloadFlags, nullptr, true,
     false, true},
};

// The flag of `c` spelled exactly like `arg`, or null. A command without flags has a null list,
// and the loop then ends at once.
const Flag* FindFlag(const Command& c, const QString& arg) {
    for (const Flag* f = c.flags; f && f->name; ++f)
        if (arg == QLatin1String(f->name)) return f;
    return nullptr;
}

// Null for an unknown name. The pointer leads into the static table, so it stays valid for the
// whole run.
const Command* FindCommand(const QString& name) {
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// Several cameras at once: --all, or more than one --port, for a command that uses a camera.
bool IsFleet(const cli::CameraOptions& o) {
    // `list` with two --port options is no fleet, since its `connects` is false: it probes the
    // named ports in a single run.
    const Command* c = FindCommand(o.command);
    return c && c->connects && (o.all || o.ports.size() > 1);
}

// The options before the command word, as --help names them.
const QStringList kOptionNames{QStringLiteral("--port"),          QStringLiteral("--all"),
                               QStringLiteral("--clserial-path"), QStringLiteral("--json"),
                               QStringLiteral("--factory"),       QStringLiteral("--verbose"),
                               QStringLiteral("--help")};

// Built from the table, so a new row is offered as a suggestion for a mistyped command without
// further work.
QStringList CommandNames() {
    QStringList names;
    for (const Command& c : kCommands) names << QLatin1String(c.name);
    return names;
}

// Keeps the prefix "tarnel camera" of usage errors in one place; `nearest` is the word to suggest,
// empty for none.
QString Usage(const QString& error, const QString& nearest = {}) {
    return UsageLine(QStringLiteral("tarnel camera"), error, nearest);
}

// Why an argument that looks like an option is one too many for the command: not one of its
// own options (perhaps a slip for one), or one of those that go before the command.
QString MisplacedOption(const Command& c, const QString& arg, QString& nearest) {
    // --json is no Flag but is accepted after the command word, so it is added to the command's
    // own options by hand.
    QStringList own{QStringLiteral("--json")};
    for (const Flag* f = c.flags; f && f->name; ++f) own << QLatin1String(f->name);
    // The command's own options are tried first: a slip for one of them needs another spelling,
    // not another place.
    nearest = NearestWord(arg, own);
    if (!nearest.isEmpty()) return QStringLiteral(" (\"%1\" is not one of its options)").arg(arg);
    nearest = NearestWord(arg, kOptionNames);
    // An exact match means the option is spelled right and merely stands in the wrong place, as in
    // `info --port`; suggesting the same word again would not help.
    if (nearest == arg) nearest.clear();
    return QStringLiteral(" (\"%1\" is not one of its options; options go before the command)")
        .arg(arg);
}

// Options go before the command word. Everything after it is the command's arguments, so a value
// such as -5 reaches the command's own checks; among them only the command's own flags are
// taken, and --json wherever it cannot be a value (anywhere but after a key of set).
// Parses and checks everything that needs no camera. -1 when the command may run; else the exit
// status, with `error` the whole message for stderr.
int Parse(const QStringList& arguments, CameraOptions& o, QString& error, bool& help) {
    QCommandLineParser parser;
    // Makes -port mean the same as --port; by default Qt would read it as the short options p, o,
    // r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Without this, Qt would take the -5 of `set Vita25kBlackOffset -5` for an option and fail.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // The value name makes this option, like clserial-path below, take a value; the others are
    // plain switches.
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("DEVICE"));
    const QCommandLineOption clserialPath(QStringLiteral("clserial-path"), QString(),
                                          QStringLiteral("DIR"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption factory(QStringLiteral("factory"));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")});
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, clserialPath, all, json, factory, verbose, helpOption});
    // parse() reports failure to the caller, where process() would print and exit by itself.
    if (!parser.parse(arguments)) {
        error = ParserUsageLine(QStringLiteral("tarnel camera"), parser, kOptionNames);
        return CameraExitUsage;
    }
    // Looked at before anything else is checked, so --help works without a command and beside
    // options that exclude each other. `error` stays empty, and the caller has to test `help`
    // before the status.
    help = parser.isSet(helpOption);
    if (help) return CameraExitOk;
    // values() keeps every occurrence; how many there are later decides between one camera and a
    // fleet.
    o.ports = parser.values(port);
    o.all = parser.isSet(all);
    o.clserialPaths = parser.values(clserialPath);
    o.json = parser.isSet(json);
    o.factory = parser.isSet(factory);
    o.verbose = parser.isSet(verbose);
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        error = Usage(QStringLiteral("no command given"));
        return CameraExitUsage;
    }
    // The parser stops at the first word that is no option, so this is the command and the rest
    // belongs to it.
    o.command = positional.first();
    const Command* c = FindCommand(o.command);
    if (!c) {
        error = Usage(QStringLiteral("unknown command \"%1\"").arg(o.command),
                      NearestWord(o.command, CommandNames()));
        return CameraExitUsage;
    }
    // Only `set` takes free values, so it is the only command in which --json could be one.
    const bool set = o.command == QLatin1String("set");
    for (const QString& arg : positional.mid(1)) {
        // An odd number of arguments so far means a key is waiting for its value. In `set KEY
        // --json` the count is 1 and --json is stored as the value; in `set KEY 5 --json` it is 2
        // and --json is the option.
        const bool setValue = set && o.args.size() % 2 == 1;
        // The command's own flags may stand before or after its arguments: they set their bool and
        // never enter `args`.
        if (const Flag* flag = FindFlag(*c, arg))
            o.*(flag->field) = true;
        else if (arg == QLatin1String("--json") && !setValue)
            o.json = true;
        else
            o.args << arg;
    }
    // Flags are already gone, so `load FILE --check` counts as one argument.
    const int n = static_cast<int>(o.args.size());
    // A negative maxArgs switches the upper limit off. `info --port` fails here, with 1 argument
    // where 0 are allowed.
    if (n < c->minArgs || (c->maxArgs >= 0 && n > c->maxArgs)) {
        QString text = QStringLiteral("wrong number of arguments for \"%1\"").arg(o.command);
        QString nearest;
        // An option given after the command is one of its arguments; say where options go.
        for (const QString& arg : o.args)
            if (arg.startsWith(QLatin1Char('-'))) {
                // Only the first argument with a dash is explained, as the message has room for
                // one suggestion.
                text += MisplacedOption(*c, arg, nearest);
                break;
            }
        error = Usage(text, nearest);
        return CameraExitUsage;
    }
    // --all searches every port while --port narrows the search, so together they would contradict
    // each other.
    if (o.all && !o.ports.isEmpty()) {
        error = Usage(QStringLiteral("--all and --port exclude each other"));
        return CameraExitUsage;
    }
    if (o.all && !c->connects) {
        error = Usage(QStringLiteral("--all applies to the commands that use a camera"));
        return CameraExitUsage;
    }
    // IsFleet looks the command up by name, so it is asked only once the command, --all and the
    // ports are in `o`.
    const bool fleet = IsFleet(o);
    // With one camera a command needs its own JSON form. A fleet's JSON is an array around the
    // commands' results, so `--all --json save FILE` passes this test while `--json save FILE`
    // does not.
    if (o.json && !c->json && !(fleet && c->connects)) {
        error =
            Usage(QStringLiteral("--json applies to list, info, show and load only (with several "
                                 "cameras, to every command)"));
        return CameraExitUsage;
    }
    // args[0] exists here: the rows with writesFile demand exactly one argument, and the count was
    // checked above.
    if (fleet && c->writesFile && !cli::HasPlaceholder(o.args[0])) {
        error = QStringLiteral(
                    "tarnel camera: \"%1\" would be written by every camera: name the file with "
                    "{serial}, {port} or {model}\n")
                    .arg(o.args[0]);
        return CameraExitUsage;
    }
    // Runs last, when the number of arguments is known to fit the row. Its message comes without
    // the program's name, which is added here; the errors above are complete already.
    const int status = c->check ? c->check(o, error) : -1;
    if (status >= 0) error = QStringLiteral("tarnel camera: %1\n").arg(error);
    return status;
}

// Finds the one camera a command works on. -1 leaves the session connected to it; otherwise the
// reason has been printed and the status is CameraExitNoCamera.
int Connect(const CameraContext& c) {
    const QStringList ports = cli::PortsToProbe(c.options);
    cli::WarnOfPortListNotes(c);
    // The session searches only the ports it is given, so this has to come before FindCamera.
    c.session.SetPorts(ports);
    if (c.session.FindCamera()) return -1;
    // More than one candidate is a failure too: the command does not choose a camera for the user,
    // it lists the ports that answered.
    if (c.ui.Candidates().size() > 1) {
        c.Err(QStringLiteral("several cameras answer: %1\nname one with --port DEVICE, or give "
                             "--all for every one")
                  .arg(c.ui.Candidates().join(QStringLiteral(", "))));
    } else if (ports.isEmpty()) {
        c.Err(QStringLiteral("no serial port to probe; name one with --port DEVICE"));
    } else {
        // Nothing was chosen and ports were there, so the last scan holds the reasons; `true`
        // makes each line name its ports.
        for (const QString& line : cli::WhyNoCamera(c.session.LastScan(), true)) c.Err(line);
    }
    return CameraExitNoCamera;
}

}  // namespace

namespace cli {

// Has to be applied before discovery, since it sets the pause that goes with it.
void SetUpSession(CSession& session, const CameraOptions& o) {
    // No window to show the pauses to: the command starts talking at once.
    session.startPauseMs = 0;
    session.discoveryPauseMs = 0;
    // Copies the option as it stands; RunCameraCommand has checked the access code before it gets
    // here.
    session.factoryMode = o.factory;
}

QStringList PortsToProbe(const CameraOptions& o) {
    // An empty list stands for "no --port given" and means every port. Named ports go through
    // ArrangePorts, so both cases use the same natural order, not the order typed.
    return o.ports.isEmpty() ? EnumerateComPorts({}, PortOrder::Natural)
                             : ArrangePorts({}, o.ports, PortOrder::Natural);
}

void WarnOfPortListNotes(const CameraContext& c) {
    // Printing the notes here as well would show them twice.
    if (c.options.verbose) return;  // the log says it
    // Err gives each message a line of its own, so white space around the note, a line end
    // included, is cut off.
    for (const QString& note : PortListNotes()) c.Err(note.trimmed());
}

void CameraContext::Out(const QString& text) const {
    ui.Out(text);
}

void CameraContext::Err(const QString& text) const {
    ui.Err(text);
}

}  // namespace cli

QString CameraHelpText() {
    // Written by hand, not built from kCommands or kOptionNames: a new command, option or exit
    // status has to be added here as well. The braces of {serial}, {port} and {model} are plain
    // text, as nothing is substituted in this string.
    return QStringLiteral(
        "Usage: tarnel camera [--port NAME]... | [--all] [--clserial-path DIR]... [--json]\n"
        "                     [--factory] [--verbose] COMMAND [ARGS]\n"
        "The camera without a window. Options go before COMMAND; everything after it is\n"
        "its arguments (so a value may be negative: set Vita25kBlackOffset -5), except\n"
        "--json, which may also come anywhere after COMMAND but as a VALUE of set.\n"
        "\n"
        "  list                 ask every port for the camera's model and print one line\n"
        "                       each: the port, its kind (tty; Camera Link with the library\n"
        "                       that serves it; network) and what answered: the model and\n"
        "                       device serial number, \"no camera\", or why the port could\n"
        "                       not be opened\n"
        "  info                 model, serial numbers, FPGA and MCU versions, temperature, port\n"
        "  show                 the configuration read back, one \"key value\" line each\n"
        "  send LINE...         send each line as a raw command and print its reply lines\n"
        "  set KEY VALUE...     change parameters, read back and print what changed; a region\n"
        "                       keeps the Main page's rules (width 10 ~ 5120, a multiple of\n"
        "                       10; height 2 ~ 5120; start plus extent within 5120)\n"
        "  config               print the active stored set: Factory, User1 or User2\n"
        "  config SET           switch to the stored set SET (the camera restarts into it\n"
        "                       unless --factory), then read back\n"
        "  config --save        store the current settings into the active set, as the\n"
        "                       window's \"Save\" (with --factory and Factory active:\n"
        "                       \"SaveConfig\")\n"
        "  save FILE            write a camera settings file (FILE may hold {serial},\n"
        "                       {port} and {model}: see several cameras below)\n"
        "  load FILE [--force] [--check] [--diff]\n"
        "                       bring the camera to a settings file: send only the values\n"
        "                       it holds otherwise, read back, list every difference and\n"
        "                       end with \"N changed, M already as the file says\" (and\n"
        "                       \", K skipped\" for keys not applied: unknown, or needing\n"
        "                       --factory; the load then fails); --check sends nothing and\n"
        "                       ends with \"N would change, M already as the file says\",\n"
        "                       status 0 unless the file does not fit; --diff (and\n"
        "                       --check) first lists each change as KEY: BEFORE -> AFTER;\n"
        "                       --force loads a file saved from another model\n"
        "  backup OUT.csv       back the defect map up from the camera's flash into OUT.csv\n"
        "                       (OUT.csv may hold {serial}, {port} and {model})\n"
        "  download IN.csv [--verify]\n"
        "                       import IN.csv and download the map; --verify backs it up\n"
        "                       again and compares\n"
        "\n"
        "  --port NAME    probe only NAME (a device path or a name under /dev, or a frame\n"
        "                 grabber's port Manufacturer#Port); may be given more than once.\n"
        "                 Without it every port is probed; the one camera found is used.\n"
        "                 Given more than once, the command runs on every port named.\n"
        "  --all          run the command on every camera found on any port\n"
        "  --clserial-path DIR\n"
        "                 also look in DIR for frame grabbers' Camera Link serial libraries\n"
        "                 (clser*.so), whose ports join the ports probed; may be given more\n"
        "                 than once (CLSERIALPATH and the setting clserial_path too)\n"
        "  --json         list as a JSON array of objects; info, show and load as one\n"
        "                 JSON object (load: changed, already, skipped, changes with each\n"
        "                 key's before and after, differences with each key's file and\n"
        "                 camera values); numbers are JSON numbers (the temperature in\n"
        "                 degrees, with its unit in temperature_unit)\n"
        "  --factory      factory mode; the access code is read from the terminal without\n"
        "                 echo, or from TARNEL_ACCESS_CODE (tarnel access-code set sets it)\n"
        "  --verbose      all of the log on stderr, as the window's log console shows it\n"
        "  --help         show this text\n"
        "\n"
        "Several cameras (--all, or --port more than once): every camera has its own port\n"
        "and runs at the same time as the others; a camera that fails holds none back.\n"
        "Results come per camera in port order, each line prefixed with the port, then a\n"
        "summary (port, serial number, time, result: a failure with its last message);\n"
        "messages on stderr are prefixed with the port. --json gives one array with an\n"
        "object per camera, for every command (\"file\": the file a camera wrote).\n"
        "save and backup need a file name per camera, made with {serial} (the device serial\n"
        "number), {port} or {model}: backup 'maps/DPM_{serial}.csv'. With {serial} or\n"
        "{model} a camera waits for the others' names, at most 0.5 s after its own (as long\n"
        "as a port without a camera takes to be found silent): two cameras that would write\n"
        "one file are both refused before they are sent a thing, and a camera named later\n"
        "whose file another is already writing is refused alone. load applies the one\n"
        "file to every camera: only settings travel, never a camera's identity, defect map\n"
        "or FPN tables. A named port where no camera answers fails with status 2; the others\n"
        "go on. The exit status is then the largest of the cameras' statuses below.\n"
        "\n"
        "Results go to stdout; stderr says each fault in a line, nothing on success but a\n"
        "transfer's progress (--verbose: the whole log). Exit status: 0 success (list: at\n"
        "least one camera answered), 2 no camera or a port failure, 3 the camera answered\n"
        "but not as expected (a mismatch, a time-out, or a configuration report lacking\n"
        "lines the command needs), 4 a file error (an output file that cannot be written\n"
        "is found before the camera is asked; a settings file from another model, or one\n"
        "with keys load skipped), 64 wrong usage (also an unknown key, a value out of\n"
        "range, a region against the rules, a wrong access code), 130 a transfer stopped\n"
        "by Ctrl-C, or Ctrl-C at the access code's prompt.\n");
}

int RunCameraCommand(const QStringList& arguments) {
    // Takes out "camera" but keeps the program name, because QCommandLineParser skips the first
    // element: {tarnel, camera, info} becomes {tarnel, info}.
    QStringList args = arguments.mid(0, 1) + arguments.mid(2);
    CameraOptions options;
    QString error;
    bool help = false;
    const int parsed = Parse(args, options, error, help);
    // Before the test of `parsed`, which is 0 for help and would otherwise print an empty error
    // and no help.
    if (help) {
        WriteText(stdout, CameraHelpText());
        return CameraExitOk;
    }
    // Every value but -1 ends the run, and `error` is then a finished message with its line end.
    if (parsed >= 0) {
        PrintErr(error);
        return parsed;
    }

    // Settled before any folder, file or port is touched, so a wrong code costs no search.
    if (options.factory) {
        bool cancelled = false;
        const auto code = cli::ReadAccessCode(error, cancelled);
        // Ends without a message: the user knows about the Ctrl-C, and `error` holds the text for
        // a lacking terminal.
        if (cancelled) return CameraExitInterrupted;
        if (!code) {
            PrintErr(QStringLiteral("tarnel camera: %1\n").arg(error));
            return CameraExitUsage;
        }
        if (!CheckAccessCode(*code)) {
            PrintErr(QStringLiteral("tarnel camera: wrong access code\n"));
            return CameraExitUsage;
        }
    }

    // Comes before the ports are listed, since the libraries in these folders add ports of their
    // own. A folder that gives a warning does not stop the run.
    for (const QString& warning : UseClSerialFolders(options.clserialPaths))
        PrintErr(QStringLiteral("tarnel camera: warning: %1\n").arg(warning));
    // The sink, the controls and the session are declared in the order they build on each other;
    // being destroyed in reverse, each outlives what refers to it.
    cli::StreamSink sink;
    cli::ConsoleControls ui(options.verbose, sink);
    CSession session(ui);
    cli::SetUpSession(session, options);
    // Holds references, not copies: a later change to `options` is seen by the operation.
    const CameraContext context{options, ui, session};
    // Not null: Parse returns -1 only for a command it found in the table.
    const Command* command = FindCommand(options.command);
    // Reads the input file while no camera is involved yet, so a file that does not fit ends the
    // run without a search. It comes before the fleet as well, which then starts from input that
    // was already accepted.
    if (command->prepare)
        if (const int status = command->prepare(context); status >= 0) return status;
    // The fleet takes over here, before Connect, so this session never searches for a camera of
    // its own. Its mapLoaded is passed on because `prepare` ran on this session.
    if (IsFleet(options))
        return cli::RunFleet(options, {command->run, command->writesFile, command->transfers},
                             session.mapLoaded);
    // Covers discovery and the operation alike: a port that fails at any point in here becomes one
    // message and status 2 instead of ending the process.
    try {
        // `list` goes straight to its operation, which probes the ports itself and treats a port
        // without a camera as a result.
        if (command->connects)
            if (const int status = Connect(context); status >= 0) return status;
        // Needs the connected camera, because the placeholders are filled from its identity; this
        // is why the name is not settled in Parse.
        if (command->writesFile) {
            // One camera may name its file as several do, from a report that holds the names.
            if (const QString fault =
                    cli::LackingFault(session.LastReport(), cli::ReportKeysOf(options.args[0]));
                !fault.isEmpty()) {
                context.Err(fault);
                return CameraExitCamera;
            }
            // Taken only after the test above, so that a report without the lines the name needs
            // stops the command and does not yield a wrong file name.
            const CameraIdentity id = IdentityOf(session);
            // Replaces the argument itself, which the operation reads through `context`. With the
            // serial number 1234, maps/DPM_{serial}.csv becomes maps/DPM_1234.csv.
            options.args[0] =
                cli::ExpandTemplate(options.args[0], {id.deviceSerial, ui.Port(), id.model});
            // Before the camera works on a map for minutes, not after.
            if (const int status = cli::CheckOutputFile(context, options.args[0]); status >= 0)
                return status;
        }
        // The status is kept aside, so that the console line can be ended and the port closed
        // before it is returned.
        const int status = command->run(context);
        ui.EndLine();
        session.Port().Close();
        return status;
    } catch (const CSerialException& e) {
        // Goes through the context, since the console controls are declared outside the try block
        // and still exist here.
        context.Err(QStringLiteral("port failure: %1").arg(SystemText(e)));
        return CameraExitNoCamera;
    }
}

}  // namespace tarnel
