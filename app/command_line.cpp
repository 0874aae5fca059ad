#include "app/command_line.h"

#include "base/printable.h"
#include "base/version.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <string>

namespace vq::app {

namespace {

constexpr char kProgram[] = "vq-uhf-tool";

// The tool's options, defined once for both steps.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption allPages{
        QStringLiteral("all-pages"),
        QStringLiteral("Also show the tabs of the pages the layout hides: \"18000-6B Test\", "
                       "\"TabSheet1\" (port and reader settings, tag list) and \"TabSheet2\" "
                       "(tag memory, locks, kill, EPC write, read protection, EAS alarm).")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of each page whose tab shows into <dir> and quit."),
        QStringLiteral("dir")};
    QCommandLineOption trace{
        QStringLiteral("trace"),
        QStringLiteral("Append every frame sent to and received from the reader to <file>, with "
                       "time, port and meaning (as VQ_UHF_TRACE=<file>)."),
        QStringLiteral("file")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("Append every tag the window reads to <file>, as CSV "
                                          "lines time,source,com,tag,value."),
                           QStringLiteral("file")};

    Parser() {
        parser.setApplicationDescription(QStringLiteral("Velquist UHF USB reader tool"));
        // "-bogus" is one unknown option, not five unknown letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const QCommandLineOption* option : {&allPages, &screenshot, &trace, &log})
            parser.addOption(*option);
    }

    // Without an application object the usage line cannot name the program by itself.
    QString helpText() const {
        return parser.helpText().replace(QLatin1String("<executable_name>"),
                                         QLatin1String(kProgram));
    }
};

QString printableText(const QString& value) {
    return QString::fromStdString(base::printable(value.toStdString()));
}

void printError(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(message));
}

// What is wrong and where to look, as the other programs say it: not the whole option list.
int refuse(const QString& message) {
    printError(message);
    std::fprintf(stderr, "see '%s --help'\n", kProgram);
    return 2;
}

// The parser's complaint, with the names the operator typed shown through printable.
QString parseError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    QStringList names;
    for (const QString& name : unknown)
        names << QLatin1Char('\'') + printableText(name) + QLatin1Char('\'');
    return (unknown.size() == 1 ? QStringLiteral("unknown option ")
                                : QStringLiteral("unknown options ")) +
           names.join(QLatin1String(", "));
}

// The options QGuiApplication and QApplication take out of the arguments themselves (Qt's
// documentation of both constructors): before the application exists they are the only unknown
// options that may be left for it.
bool isQtOption(const QString& name) {
    static const QStringList kQtOptions = {
        QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
        QStringLiteral("reverse"),       QStringLiteral("session"),
        QStringLiteral("display"),       QStringLiteral("geometry"),
        QStringLiteral("style"),         QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"),   QStringLiteral("nograb"),
        QStringLiteral("dograb"),        QStringLiteral("sync"),
    };
    return kQtOptions.contains(name.section(QLatin1Char('='), 0, 0));
}

std::optional<QString> valueOf(const QCommandLineParser& parser, const QCommandLineOption& o) {
    if (!parser.isSet(o))
        return std::nullopt;
    return parser.value(o);
}

} // namespace

std::optional<int> answerBeforeApplication(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Parser p;
    // Qt's own options are unknown here; they are told apart once the application took them.
    const bool parsed = p.parser.parse(arguments);
    if (p.parser.isSet(p.help)) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return 0;
    }
    if (p.parser.isSet(p.version)) {
        std::printf("%s %s\n", kProgram, vq::kVersion);
        return 0;
    }
    if (parsed)
        return std::nullopt;
    const QStringList unknown = p.parser.unknownOptionNames();
    if (unknown.isEmpty())
        return refuse(parseError(p.parser));
    // Refused here, so that a mistyped option is named even where no display could start the
    // application that would otherwise be the one to refuse it.
    QStringList notQt;
    for (const QString& name : unknown) {
        if (!isQtOption(name))
            notQt << QLatin1Char('\'') + printableText(name) + QLatin1Char('\'');
    }
    if (!notQt.isEmpty()) {
        return refuse((notQt.size() == 1 ? QStringLiteral("unknown option ")
                                         : QStringLiteral("unknown options ")) +
                      notQt.join(QLatin1String(", ")));
    }
    return std::nullopt;
}

std::variant<ToolOptions, int> readToolOptions(const QApplication& app) {
    Parser p;
    if (!p.parser.parse(app.arguments()))
        return refuse(parseError(p.parser));
    if (const QStringList extra = p.parser.positionalArguments(); !extra.isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'").arg(printableText(extra[0])));
    // Prints the help with Qt's options and ends the program for --help-all; nothing else is
    // left for it to answer.
    p.parser.process(app);
    ToolOptions options;
    options.allPages = p.parser.isSet(p.allPages);
    options.screenshotDir = valueOf(p.parser, p.screenshot);
    options.traceFile = valueOf(p.parser, p.trace);
    options.logFile = valueOf(p.parser, p.log);
    return options;
}

QString quotingValue(const QString& text, const QString& value) {
    if (value.isEmpty())
        return text;
    return QString(text).replace(value, printableText(value));
}

} // namespace vq::app
