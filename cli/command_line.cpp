#include "command_line.h"

#include "base/printable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>
#include <map>

namespace vq::cli {

namespace {

// The longest message of CLI11 shown: it holds the words it did not take.
constexpr std::size_t kMessageLimit = 256;

// What CLI11 records for an option given without a value: no word on a command line can hold
// a NUL byte, so no value can be mistaken for it.
const std::string kBare(1, '\0');

bool isOptionWord(const std::string& word) {
    return word.size() > 1 && word.starts_with('-');
}

std::string optionName(const std::string& word) {
    return word.starts_with("--") ? word.substr(0, word.find('=')) : word;
}

} // namespace

struct CommandBuilder::Entry {
    struct Option {
        CLI::Option* cli;
        ValueReader read;              // value options
        bool Options::*flag = nullptr; // flags
        bool repeatable = false;       // a value option that may come more than once
    };
    CLI::App* app;
    std::string name; // as messages name it: "6b read"
    Command command = Command::Info;
    CommandRunner run = nullptr;
    EasAction eas = EasAction::Check;
    std::vector<Option> options;
    std::vector<std::string> required;
    std::string wordsName; // what the command's words are; empty: it takes none
    ValueReader readWord;
    bool wordsOptional = false;
    std::vector<TogetherCheck> checks;
    std::vector<Entry*> children;
};

struct CommandLine::State {
    CLI::App app{"", "vq-uhf"};
    std::deque<CommandBuilder::Entry> entries; // stable addresses; the first is the program
    std::map<std::string, bool> takesValue;    // every option of every command
};

namespace {

// Both forms of an option's value (--name VALUE and --name=VALUE) are CLI11's; taking at most
// one word keeps a following option from being swallowed as the value, and every occurrence is
// kept so that a repeated option can be refused by name.
CLI::Option* addOption(CLI::App& app, const std::string& names, bool value) {
    return app.add_option(names)
        ->expected(0, value ? 1 : 0)
        ->default_str(kBare)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void configure(CLI::App& app) {
    app.set_help_flag(); // the help texts are our own; --help is an ordinary flag of the program
    app.allow_extras();  // words nobody takes come back to parse(), which names them
    app.require_subcommand(0, 1);
}

} // namespace

CommandBuilder& CommandBuilder::value(const std::string& name, ValueReader read) {
    entry_->options.push_back({addOption(*entry_->app, name, true), std::move(read)});
    line_->state_->takesValue[name] = true;
    return *this;
}

CommandBuilder& CommandBuilder::repeatable(const std::string& name, ValueReader read) {
    value(name, std::move(read));
    entry_->options.back().repeatable = true;
    return *this;
}

CommandBuilder& CommandBuilder::flag(const std::string& names, bool Options::*member) {
    CLI::Option* option = addOption(*entry_->app, names, false);
    entry_->options.push_back({option, nullptr, member});
    for (const std::string& name : option->get_lnames()) {
        line_->state_->takesValue["--" + name] = false;
    }
    for (const std::string& name : option->get_snames()) {
        line_->state_->takesValue["-" + name] = false;
    }
    return *this;
}

CommandBuilder& CommandBuilder::needs(std::vector<std::string> names) {
    entry_->required = std::move(names);
    return *this;
}

CommandBuilder& CommandBuilder::words(const std::string& what, ValueReader read) {
    entry_->wordsName = what;
    entry_->readWord = std::move(read);
    return *this;
}

CommandBuilder& CommandBuilder::optionalWords(const std::string& what, ValueReader read) {
    entry_->wordsOptional = true;
    return words(what, std::move(read));
}

CommandBuilder& CommandBuilder::check(TogetherCheck check) {
    entry_->checks.push_back(std::move(check));
    return *this;
}

CommandBuilder CommandBuilder::command(const std::string& word, Command command, CommandRunner run,
                                       EasAction eas) {
    CLI::App* app = entry_->app->add_subcommand(word);
    configure(*app);
    // Options a command does not know go up to the program: the port options are given before
    // or after the command, and an option of another command is named in the message.
    app->fallthrough();
    Entry& child = line_->state_->entries.emplace_back();
    child.app = app;
    child.name = entry_->name.empty() ? word : entry_->name + " " + word;
    child.command = command;
    child.run = run;
    child.eas = eas;
    entry_->children.push_back(&child);
    return CommandBuilder(*line_, child);
}

CommandLine::CommandLine() : state_(std::make_unique<State>()) {
    configure(state_->app);
    state_->entries.emplace_back().app = &state_->app;
}

CommandLine::~CommandLine() = default;

CommandBuilder CommandLine::root() {
    return CommandBuilder(*this, state_->entries.front());
}

namespace {

using Entry = CommandBuilder::Entry;

// A word is misplaced when no command knows it or the chosen one does not take it. The first
// one found says what is wrong, in the order a person would fix them.
struct Leftovers {
    std::vector<std::string> unknownOptions;
    std::vector<std::string> otherCommandsOptions;
    std::vector<std::string> words;
};

Leftovers sortLeftovers(const std::vector<std::string>& remaining,
                        const std::map<std::string, bool>& takesValue) {
    Leftovers left;
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        const std::string& word = remaining[i];
        if (!isOptionWord(word)) {
            left.words.push_back(word);
            continue;
        }
        const std::string name = optionName(word);
        const auto known = takesValue.find(name);
        if (known == takesValue.end()) {
            left.unknownOptions.push_back(name);
            continue;
        }
        left.otherCommandsOptions.push_back(name);
        // Its value is not a stray word.
        if (known->second && name == word && i + 1 < remaining.size() &&
            !isOptionWord(remaining[i + 1])) {
            ++i;
        }
    }
    return left;
}

// Whether each option of the command came as it should: a flag without a value, any other
// option once and with its value.
Problem checkForm(const std::vector<const Entry*>& chain) {
    for (const Entry* entry : chain) {
        for (const CLI::Option* option : entry->app->parse_order()) {
            const auto& results = option->results();
            const bool flag = option->get_expected_max() == 0;
            const std::string name = option->get_name();
            if (flag && std::ranges::any_of(results, [](auto& r) { return r != kBare; })) {
                return "option " + name + " takes no value";
            }
            if (!flag && std::ranges::find(results, kBare) != results.end()) {
                return "option " + name + " needs a value";
            }
            const auto own = std::ranges::find(entry->options, option, &Entry::Option::cli);
            const bool repeatable = own != entry->options.end() && own->repeatable;
            if (!flag && results.size() > 1 && !repeatable) {
                return "option " + name + " is given more than once";
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> childWords(const Entry& group) {
    std::vector<std::string> words;
    for (const Entry* child : group.children) {
        words.push_back(child->app->get_name());
    }
    return words;
}

Problem readValues(Options& o, const std::vector<const Entry*>& chain, GivenOptions& given) {
    for (const Entry* entry : chain) {
        for (const CLI::Option* option : entry->app->parse_order()) {
            const auto it = std::ranges::find(entry->options, option, &Entry::Option::cli);
            if (it == entry->options.end() || given.contains(option->get_name())) {
                continue;
            }
            given.insert(option->get_name());
            if (it->flag != nullptr) {
                o.*(it->flag) = true;
                continue;
            }
            for (const std::string& value : option->results()) {
                if (auto why = it->read(o, value)) {
                    return why;
                }
                if (!it->repeatable) {
                    break;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::variant<Options, UsageError> CommandLine::parse(const std::vector<std::string>& args) {
    std::string chosen;
    auto parsed = parseInto(args, chosen);
    if (auto* message = std::get_if<std::string>(&parsed)) {
        return UsageError{std::move(*message), chosen};
    }
    return std::get<Options>(std::move(parsed));
}

std::variant<Options, std::string> CommandLine::parseInto(const std::vector<std::string>& args,
                                                          std::string& chosenName) {
    // No command takes words after "--", so it ends nothing: it is refused, as CLI11 would
    // otherwise read the options after it once more.
    if (std::ranges::find(args, "--") != args.end()) {
        return std::string("unknown option --");
    }
    // CLI11 reads "--name=" as "--name" without a value; an empty value is a value here (--epc=
    // for any tag), so it goes on as its own word.
    std::vector<std::string> reversed;
    for (auto word = args.rbegin(); word != args.rend(); ++word) {
        const auto known = state_->takesValue.find(word->substr(0, word->size() - 1));
        if (word->starts_with("--") && word->ends_with('=') && known != state_->takesValue.end() &&
            known->second) {
            reversed.emplace_back();
            reversed.push_back(known->first);
        } else {
            reversed.push_back(*word);
        }
    }
    try {
        state_->app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 quotes the words it did not take as they came.
        return base::printable(e.what(), kMessageLimit);
    }

    // The program, then the command chosen (and the one under it, for "6b read").
    std::vector<const Entry*> chain = {&state_->entries.front()};
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const Entry* child : chain.back()->children) {
            if (child->app->parsed()) {
                chain.push_back(child);
                deeper = true;
                break;
            }
        }
    }
    const Entry& chosen = *chain.back();
    chosenName = chosen.name;
    const Leftovers left = sortLeftovers(state_->app.remaining(true), state_->takesValue);
    if (!left.unknownOptions.empty()) {
        return "unknown option " + base::printable(left.unknownOptions.front());
    }
    if (auto why = checkForm(chain)) {
        return *why;
    }

    Options o;
    const bool commandGiven = chain.size() > 1;
    const bool group = !chosen.children.empty();
    if (commandGiven && group && !left.words.empty()) {
        return chosen.name + " takes " + listOf(childWords(chosen), " or ") + ", not " +
               base::quoted(left.words.front());
    }
    const bool takesWords = commandGiven && !chosen.wordsName.empty();
    if (!left.words.empty() && !takesWords) {
        return "unexpected argument " + base::quoted(left.words.front());
    }
    // Help and the version need only the command: the other options are not looked at.
    for (const auto& option : chain.front()->options) {
        if (option.flag == &Options::help && option.cli->count() > 0) {
            o.help = true;
        }
        if (option.flag == &Options::version && option.cli->count() > 0) {
            o.version = true;
        }
    }
    if (o.version && !o.help) {
        return o;
    }
    if (!commandGiven) {
        if (o.help) {
            return o; // general help; the command stays meaningless
        }
        return std::string("no command given");
    }
    o.command = chosen.command;
    o.run = chosen.run;
    o.eas = chosen.eas;
    o.commandGiven = true;
    if (o.help) {
        return o;
    }
    if (group) {
        return chosen.name + " needs " + listOf(childWords(chosen), " or ");
    }
    if (!left.otherCommandsOptions.empty()) {
        const std::string& name = left.otherCommandsOptions.front();
        // CLI11 gives a command its options only after its last word: "eas --epc E set" has
        // the option before "set".
        const bool ownOption = std::ranges::any_of(
            chosen.options, [&](const Entry::Option& own) { return own.cli->check_name(name); });
        return "option " + name +
               (ownOption ? " goes after '" + chosen.name + "'"
                          : " does not apply to " + chosen.name);
    }

    GivenOptions given;
    if (auto why = readValues(o, chain, given)) {
        return *why;
    }
    if (!std::ranges::all_of(chosen.required, [&](auto& name) { return given.contains(name); })) {
        return chosen.name + " needs " + listOf(chosen.required, " and ");
    }
    if (takesWords) {
        if (left.words.empty() && !chosen.wordsOptional) {
            return chosen.name + " needs " + chosen.wordsName;
        }
        for (const std::string& word : left.words) {
            if (auto why = chosen.readWord(o, word)) {
                return *why;
            }
        }
    }
    for (const Entry* entry : chain) {
        for (const TogetherCheck& check : entry->checks) {
            if (auto why = check(o, given)) {
                return *why;
            }
        }
    }
    return o;
}

} // namespace vq::cli
