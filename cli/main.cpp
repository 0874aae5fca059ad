// vq-uhf: the command-line companion of the reader driver.
#include "commands.h"
#include "options.h"

#include <exception>
#include <iostream>

namespace {

int run(int argc, char** argv) {
    using namespace vq::cli;
    const auto parsed = parseCommandLine({argv + 1, argv + argc});
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << "vq-uhf: " << *message << "\n\n" << generalHelp();
        return 2;
    }
    const Options& o = std::get<Options>(parsed);
    if (o.help) {
        std::cout << (o.commandGiven ? commandHelp(o.command) : generalHelp());
        return 0;
    }
    switch (o.command) {
    case Command::Ports:
        return runPorts(o);
    case Command::Info:
        return runInfo(o);
    case Command::Inventory:
        return runInventory(o);
    case Command::Read:
        return runRead(o);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "vq-uhf: " << e.what() << "\n";
        return 1;
    }
}
