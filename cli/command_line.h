// The command line of vq-uhf on CLI11: commands (some grouped under a first word, as "6b read"),
// each with its options, a reader for every value, the options it cannot do without and the
// checks of its options taken together. CLI11 splits the words; this file turns what it found
// into Options or into the one message that says what is wrong, naming the option.
#pragma once

#include "option_values.h"
#include "options.h"

#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace vq::cli {

// The options given on the command line, by name: what the checks of a command look at.
using GivenOptions = std::set<std::string>;
using TogetherCheck = std::function<Problem(Options&, const GivenOptions&)>;

class CommandLine;

class CommandBuilder {
public:
    struct Entry; // one command as CLI11 knows it and what parse() does with it

    // An option with a value; given twice, or without its value, it is refused.
    CommandBuilder& value(const std::string& name, ValueReader read);
    // An option with a value that may be given again: each value is read in the order given
    // (--epc-prefix 3008 --epc-prefix E280).
    CommandBuilder& repeatable(const std::string& name, ValueReader read);
    // An option without a value that sets one member of the options. "-h,--help" names both.
    CommandBuilder& flag(const std::string& names, bool Options::*member);
    // Options without which the command does not run: when one is missing, the message names
    // them all.
    CommandBuilder& needs(std::vector<std::string> names);
    // Words after the command that are not options, each read in order by read; `what` names
    // them when none is given ("decode needs an EPC").
    CommandBuilder& words(const std::string& what, ValueReader read);
    // The same, for a command that also runs without any (it reads them elsewhere).
    CommandBuilder& optionalWords(const std::string& what, ValueReader read);
    CommandBuilder& check(TogetherCheck check);
    // A command under this one, as "6b read" under "6b", that run carries out; eas is the action
    // of "eas set|clear|check". A command without run only groups the commands under it.
    CommandBuilder command(const std::string& word, Command command, CommandRunner run = nullptr,
                           EasAction eas = EasAction::Check);

private:
    friend class CommandLine;
    CommandBuilder(CommandLine& line, Entry& entry) : line_(&line), entry_(&entry) {}
    CommandLine* line_;
    Entry* entry_;
};

class CommandLine {
public:
    CommandLine();
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The program itself: the options every command takes, and the commands under it.
    CommandBuilder root();

    std::variant<Options, UsageError> parse(const std::vector<std::string>& args);

private:
    // parse() without the command's name on an error; chosen receives the name once known.
    std::variant<Options, std::string> parseInto(const std::vector<std::string>& args,
                                                 std::string& chosen);
    friend class CommandBuilder;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vq::cli
