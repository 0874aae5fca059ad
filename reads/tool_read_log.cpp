#include "reads/tool_read_log.h"

#include "reads/csv_sink.h"
#include "reads/iso_time.h"

#include <cerrno>
#include <cstring>

namespace vq::reads {

namespace {

constexpr const char* kHeader = "time,source,com,tag,value\n";

} // namespace

std::unique_ptr<ToolReadLog> ToolReadLog::open(const std::string& path, std::string& error) {
    // "e": the log is not handed to programs the tool might start.
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (!file) {
        error = "cannot open " + path + " for appending: " + std::strerror(errno);
        return nullptr;
    }
    const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
    return adopt(file, path, empty, error);
}

std::unique_ptr<ToolReadLog> ToolReadLog::adopt(std::FILE* file, const std::string& name,
                                                bool withHeader, std::string& error) {
    std::unique_ptr<ToolReadLog> log(new ToolReadLog(file, name));
    if (withHeader) {
        std::fputs(kHeader, file);
        log->flush();
    }
    if (!log->ok()) {
        error = log->error();
        return nullptr;
    }
    return log;
}

ToolReadLog::ToolReadLog(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

void ToolReadLog::line(const std::string& time, const char* source, int com, const std::string& tag,
                       const std::string& value) {
    const std::string text = time + "," + source + "," + std::to_string(com) + "," + csvField(tag) +
                             "," + csvField(value) + "\n";
    std::fputs(text.c_str(), file_.get());
}

void ToolReadLog::flush() {
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get())) {
        if (error_.empty()) {
            error_ = "cannot write " + path_ + ": " + std::strerror(errno);
            if (report_) {
                report_(error_);
            }
        }
        std::clearerr(file_.get());
    }
}

void ToolReadLog::inventoryTick(TimePoint t, int com, const std::vector<std::string>& epcs) {
    const std::string time = isoUtc(t);
    for (const std::string& epc : epcs) {
        line(time, "inventory", com, epc, {});
    }
    flush();
}

void ToolReadLog::tidRead(TimePoint t, int com, const std::string& epc, const std::string& value) {
    line(isoUtc(t), "tid", com, epc, value);
    flush();
}

void ToolReadLog::iso6bTick(TimePoint t, int com, const std::vector<std::string>& ids) {
    const std::string time = isoUtc(t);
    for (const std::string& id : ids) {
        line(time, "6b", com, id, {});
    }
    flush();
}

} // namespace vq::reads
