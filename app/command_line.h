#pragma once

#include <QString>

#include <optional>
#include <variant>

class QApplication;

// The command line of vq-uhf-tool, read in two steps. Before any application object exists:
// --help and --version are answered, and a value missing after one of the tool's options or an
// option that is neither the tool's nor one of Qt's is refused, so that none of these needs a
// display. Once the application has taken Qt's own
// options (-platform, -style, ...) out of the arguments: the rest, where an unknown option is
// refused. A refused command line ends the program with status 2, as in the other programs.
namespace vq::app {

struct ToolOptions {
    bool allPages = false;
    std::optional<QString> screenshotDir;
    std::optional<QString> traceFile;
    std::optional<QString> logFile;
};

// The exit status when the program ends here (help or version printed: 0; a refused value: 2,
// the reason on stderr), or none to go on.
std::optional<int> answerBeforeApplication(int argc, char** argv);

// The options, or the exit status after the reason went to stderr (2). --help-all is answered
// here: it lists Qt's options too, which only the application knows.
std::variant<ToolOptions, int> readToolOptions(const QApplication& app);

// A message for stderr about a value from outside: every occurrence of value in text shown
// through vq::base::printable (control bytes escaped, cut to a readable length).
QString quotingValue(const QString& text, const QString& value);

} // namespace vq::app
