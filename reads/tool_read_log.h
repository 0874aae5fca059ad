// The file of `vq-uhf-tool --log FILE`: every tag the window reads, appended as CSV lines
// `time,source,com,tag,value` (columns in docs/reads.md). Each tick's lines reach the file when
// the tick ends, so `tail -f` follows the window.
#pragma once

#include "reads/read_event.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq::reads {

class ToolReadLog {
public:
    // Opens `path` for appending (created if missing); the header line goes only into an empty
    // file. On failure: a message naming the file and the cause, and no log.
    static std::unique_ptr<ToolReadLog> open(const std::string& path, std::string& error);
    // A log on a stream already open for writing (closed with the log), named `name` in
    // messages; the header goes in when `withHeader`.
    static std::unique_ptr<ToolReadLog> adopt(std::FILE* file, const std::string& name,
                                              bool withHeader, std::string& error);

    // The EPCs of one inventory tick, in the order of the answer.
    void inventoryTick(TimePoint t, int com, const std::vector<std::string>& epcs);
    // One value shown in "Tags read", with the EPC of the tag it was read from.
    void tidRead(TimePoint t, int com, const std::string& epc, const std::string& value);
    // The 18000-6B IDs of one query tick.
    void iso6bTick(TimePoint t, int com, const std::vector<std::string>& ids);

    // False once a line could not be written; `error()` says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Called once, with error(), when writing first fails: the reading goes on without a word
    // otherwise.
    void onFirstError(std::function<void(const std::string&)> report) {
        report_ = std::move(report);
    }

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    explicit ToolReadLog(std::FILE* file, std::string path);
    // One CSV line; the time already written, once for all the tags of a tick.
    void line(const std::string& time, const char* source, int com, const std::string& tag,
              const std::string& value);
    void flush();

    std::unique_ptr<std::FILE, Close> file_;
    std::string path_;
    std::string error_;
    std::function<void(const std::string&)> report_;
};

} // namespace vq::reads
