// The terminal of `vq-uhf watch` while the table is live: keys read one at a time without echo,
// the alternate screen (the shell's screen comes back unchanged afterwards), no cursor.
#pragma once

#include <optional>
#include <string>

#include <termios.h>

namespace vq::cli {

struct TerminalSize {
    int columns;
    int rows;
};

// The size of the terminal on fd, or nothing when fd is no terminal.
std::optional<TerminalSize> terminalSize(int fd);

class TerminalScreen {
public:
    // Takes over the terminal on input (keys) and output (the screen). Ctrl-C arrives as a key
    // (0x03), so the program ends through its normal path.
    TerminalScreen(int input, int output);
    // Gives the terminal back as it was; also when the program leaves by an exception.
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // The same as the destructor, at once; again does nothing.
    void restore();

    // Writes text whole (a frame must not be left half drawn by a short write).
    void draw(const std::string& text);

    // The next key pressed within timeoutMs, or nothing (also when a signal came).
    std::optional<char> key(int timeoutMs);

private:
    int input_;
    int output_;
    int keys_; // input_, or -1 once it has ended
    std::optional<termios> saved_;
    bool active_ = false;
};

} // namespace vq::cli
