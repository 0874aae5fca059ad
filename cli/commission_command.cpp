// vq-uhf commission: serials written into tags one at a time, verified, locked when asked, and
// journaled so that a run stopped anyhow is taken up again by the same command.
#include "tag_commissioning.h"

#include "command_support.h"
#include "commands.h"
#include "json_output.h"

#include "base/printable.h"
#include "base/secret_file.h"
#include "commission/commissioner.h"
#include "commission/journal.h"
#include "commission/password_file.h"
#include "commission/tag_calls.h"
#include "protocol/messages.h"
#include "reads/csv_sink.h"
#include "reads/json_text.h"
#include "reads/summary.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <unistd.h>

namespace vq::cli {

namespace {

constexpr std::uint64_t kMaxCount = 1'000'000;
constexpr std::uint64_t kMaxSerial = static_cast<std::uint64_t>(
    std::numeric_limits<std::int64_t>::max()); // journal lines carry it as a JSON integer

std::optional<std::uint64_t> wholeNumber(const std::string& v) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
        return std::nullopt;
    }
    return n;
}

// What a commissioned tag looks like on standard output.
class TagOutput {
public:
    TagOutput(OutputFormat format, int com)
        : format_(format), com_(com),
          device_(deviceOf(com).empty() ? "null" : reads::jsonString(deviceOf(com))) {
        if (format_ == OutputFormat::Csv) {
            std::cout << "time,serial,epc,tid,uri,locked,ms\n" << std::flush;
        }
    }

    void write(const commission::CommissionedTag& t) {
        const double ms = std::chrono::duration<double, std::milli>(t.took).count();
        std::string line;
        switch (format_) {
        case OutputFormat::Text:
            line = std::to_string(t.serial) + " " + t.epc + " " + t.tid;
            break;
        case OutputFormat::Csv:
            line = t.time + "," + std::to_string(t.serial) + "," + t.epc + "," + t.tid + "," +
                   reads::csvField(t.uri) + "," + (t.locked ? "true" : "false") + "," +
                   reads::oneDecimal(ms);
            break;
        case OutputFormat::Jsonl:
            line = "{\"time\":" + reads::jsonString(t.time) +
                   ",\"serial\":" + std::to_string(t.serial) +
                   ",\"epc\":" + reads::jsonString(t.epc) + ",\"tid\":" + reads::jsonString(t.tid) +
                   ",\"uri\":" + reads::jsonString(t.uri) +
                   ",\"locked\":" + (t.locked ? "true" : "false") +
                   ",\"ms\":" + reads::oneDecimal(ms) + ",\"port\":" + std::to_string(com_) +
                   ",\"device\":" + device_ + ",\"com\":" + std::to_string(com_) + "}";
            break;
        }
        std::cout << line << '\n' << std::flush;
    }

private:
    OutputFormat format_;
    int com_;
    std::string device_; // as JSON: a string, or null
};

// Progress on a terminal: one line redrawn in place, moved out of the way of messages.
class Progress {
public:
    Progress(std::uint64_t count, std::uint64_t doneBefore)
        : terminal_(::isatty(STDERR_FILENO) == 1), count_(count), done_(doneBefore),
          start_(std::chrono::steady_clock::now()) {}

    void tagDone(const commission::CommissionedTag& t) {
        ++done_;
        ++doneHere_;
        last_ = t.epc;
        if (doneHere_ == 1) {
            firstDone_ = std::chrono::steady_clock::now();
        }
        draw();
    }
    void note(const std::string& text) {
        clear();
        std::cerr << "vq-uhf: " << base::printable(text, 400) << "\n";
        draw();
    }
    void clear() {
        if (terminal_ && drawn_) {
            std::cerr << "\r\033[K" << std::flush;
            drawn_ = false;
        }
    }
    double tagsPerMinute() const {
        const double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() / 60;
        return minutes > 0 ? static_cast<double>(doneHere_) / minutes : 0;
    }
    std::chrono::steady_clock::duration elapsed() const {
        return std::chrono::steady_clock::now() - start_;
    }

private:
    void draw() {
        if (!terminal_) {
            return;
        }
        // The pace between the first tag and the latest: the wait for the first tag is not
        // the run's.
        std::string pace;
        if (doneHere_ >= 2) {
            const double minutes =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - firstDone_)
                    .count() /
                60;
            pace = ", " + reads::oneDecimal(static_cast<double>(doneHere_ - 1) / minutes) +
                   " tags/min";
        }
        std::cerr << "\r\033[Kcommissioning: " << done_ << "/" << count_ << " done" << pace
                  << (last_.empty() ? "" : ", last " + last_) << std::flush;
        drawn_ = true;
    }

    bool terminal_;
    std::uint64_t count_;
    std::uint64_t done_;
    std::uint64_t doneHere_ = 0;
    std::string last_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point firstDone_;
};

std::string serialsText(const std::vector<std::uint64_t>& serials) {
    std::string text;
    for (std::size_t i = 0; i < serials.size() && i < 20; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(serials[i]);
    }
    if (serials.size() > 20) {
        text += " and " + std::to_string(serials.size() - 20) + " more";
    }
    return text;
}

std::string summary(const commission::Report& r, const CommissionArgs& a, const Progress& p) {
    std::string text =
        "commissioned " + std::to_string(r.done) + " of " + std::to_string(r.count) + " serials (" +
        std::to_string(a.serialStart) + " to " + std::to_string(a.serialStart + a.count - 1) +
        "), " + std::to_string(r.doneThisRun) + " in this run, " +
        reads::formatElapsed(std::chrono::duration_cast<reads::Clock::duration>(p.elapsed())) +
        ", " + reads::oneDecimal(p.tagsPerMinute()) + " tags/min";
    if (!r.unfinished.empty()) {
        text += "; unfinished (their tags may hold their EPCs; run again to finish them): " +
                serialsText(r.unfinished);
    }
    if (!r.retired.empty()) {
        text += "; retired, never given again: " + serialsText(r.retired);
    }
    if (r.stopped) {
        text += "; stopped by a signal";
    }
    if (r.timedOut) {
        text += "; no tag came within --wait";
    }
    return text;
}

} // namespace

Problem readTagTemplate(Options& o, const std::string& v) {
    auto parsed = gs1::SerialTemplate::parse(v);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        return "--tag-uri " + quoted(v) + ": " + *why;
    }
    o.commission.tagTemplate = std::get<gs1::SerialTemplate>(std::move(parsed));
    return std::nullopt;
}

Problem readSerialStart(Options& o, const std::string& v) {
    const auto n = wholeNumber(v);
    if (!n || *n > kMaxSerial) {
        return "--serial-start takes a serial 0 to " + std::to_string(kMaxSerial) + ", not " +
               quoted(v);
    }
    o.commission.serialStart = *n;
    return std::nullopt;
}

Problem readCount(Options& o, const std::string& v) {
    const auto n = wholeNumber(v);
    if (!n || *n < 1 || *n > kMaxCount) {
        return "--count takes a number of tags 1 to " + std::to_string(kMaxCount) + ", not " +
               quoted(v);
    }
    o.commission.count = *n;
    return std::nullopt;
}

Problem readJournal(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--journal takes a file name");
    }
    o.commission.journal = v;
    return std::nullopt;
}

Problem readWait(Options& o, const std::string& v) {
    double seconds = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(seconds > 0) ||
        seconds > kMaxWaitSeconds) {
        return "--wait takes seconds, more than 0 and at most " +
               std::to_string(static_cast<long>(kMaxWaitSeconds)) + ", not " + quoted(v);
    }
    o.commission.waitSeconds = seconds;
    return std::nullopt;
}

Problem readAccessPasswordFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--access-password-file takes a file name");
    }
    o.commission.passwordFile = v;
    return std::nullopt;
}

Problem checkCommission(Options& o, const GivenOptions& given) {
    CommissionArgs& a = o.commission;
    if (given.contains("--access-password-file") != o.lock) {
        return std::string(o.lock ? "--lock needs --access-password-file: the access password "
                                    "comes only from a file"
                                  : "--access-password-file goes with --lock");
    }
    if (a.count - 1 > kMaxSerial - a.serialStart) {
        return "--serial-start " + std::to_string(a.serialStart) + " and --count " +
               std::to_string(a.count) + " run past serial " + std::to_string(kMaxSerial);
    }
    // The serials' fields grow with the serial, so the first and the last tell for all.
    for (const std::uint64_t serial : {a.serialStart, a.serialStart + a.count - 1}) {
        const gs1::EncodeResult epc = a.tagTemplate->epc(serial);
        if (!epc.ok()) {
            return "--serial-start/--count: serial " + std::to_string(serial) +
                   " does not fit --tag-uri: " + epc.error;
        }
        if (epc.epc.size() > proto::kMaxEpcBytes) {
            return "--tag-uri: its EPCs are longer than the " +
                   std::to_string(proto::kMaxEpcBytes) + " bytes a tag holds";
        }
    }
    if (o.lock) {
        const commission::PasswordFile p = commission::readAccessPasswordFile(a.passwordFile);
        if (!p.password) {
            return "--access-password-file: " + p.error;
        }
        a.accessPassword = p.password;
        a.passwordWarning = p.warning;
    }
    return std::nullopt;
}

int runCommission(const Options& o) {
    const CommissionArgs& a = o.commission;
    if (!a.passwordWarning.empty()) {
        std::cerr << "vq-uhf: " << a.passwordWarning << "\n";
    }
    auto opened = commission::Journal::open(a.journal);
    if (const auto* why = std::get_if<std::string>(&opened)) {
        std::cerr << "vq-uhf: " << *why << "\n";
        return kExitFailure;
    }
    commission::Journal& journal = std::get<commission::Journal>(opened);
    commission::Settings settings;
    settings.run = {a.tagTemplate->text(), a.serialStart, a.count, o.lock};
    settings.accessPassword = a.accessPassword;
    if (a.waitSeconds) {
        settings.wait = std::chrono::milliseconds(std::llround(*a.waitSeconds * 1000));
    }
    auto state = commission::stateOfJournal(journal.events(), settings.run);
    if (const auto* why = std::get_if<std::string>(&state)) {
        std::cerr << "vq-uhf: the journal '" << base::printable(a.journal) << "': " << *why << "\n";
        return 2;
    }
    if (!journal.note().empty()) {
        std::cerr << "vq-uhf: " << journal.note() << "\n";
    }

    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    commission::TagCalls tags(port.handle(), *port.address());
    TagOutput output(o.format, port.handle());
    Progress progress(a.count, std::get<commission::RunState>(state).doneCount());
    commission::Commissioner::Hooks hooks;
    hooks.done = [&](const commission::CommissionedTag& t) {
        progress.clear();
        output.write(t);
        progress.tagDone(t);
    };
    hooks.note = [&](const std::string& text) { progress.note(text); };
    hooks.stopRequested = [] { return stopSignal() != 0; };
    commission::Commissioner commissioner(tags, journal,
                                          std::move(std::get<commission::RunState>(state)),
                                          *a.tagTemplate, settings, std::move(hooks));
    const commission::Report report = commissioner.run();
    progress.clear();
    if (!report.error.empty()) {
        std::cerr << "vq-uhf: " << report.error << "\n";
    }
    std::cerr << "vq-uhf: " << summary(report, a, progress) << "\n";
    return report.complete() ? 0 : kExitFailure;
}

std::string commissionHelp() {
    return std::string(
               "usage: vq-uhf commission --tag-uri TEMPLATE --serial-start N --count K "
               "--journal FILE\n"
               "                         [--wait SECONDS] [--lock --access-password-file F]\n"
               "                         [--format text|csv|jsonl] [port options]\n"
               "Gives K tags, one at a time, the EPCs of the serials N to N+K-1. For each: waits "
               "until\nexactly one tag the journal does not know is in the field (several: says "
               "so once and\nwaits, writing nothing), reads its TID, writes the EPC, reads it "
               "back and, with --lock,\nlocks it. Every step is journaled and synced to disk "
               "before it begins and after it\nends, so a run stopped anyhow (a crash, kill -9, a "
               "power cut) is taken up by the same\ncommand on the same journal: no serial is "
               "given twice and no finished tag is written\nagain "
               "(docs/commissioning.md).\n"
               "  --tag-uri T       a tag URI with {serial} in place of the serial, as\n"
               "                    urn:epc:tag:sgtin-96:1.0614141.812345.{serial}\n"
               "  --serial-start N  the first serial\n"
               "  --count K         the number of tags, 1 to ") +
           std::to_string(kMaxCount) +
           "\n"
           "  --journal FILE    the run's journal, JSON lines: created when missing, taken up "
           "when not\n"
           "  --wait SECONDS    give up when no tag came for so long (default: wait as long as "
           "it takes)\n"
           "  --lock            write the access password into each tag, lock the EPC bank and "
           "both\n"
           "                    passwords against writing without it, and check\n"
           "  --access-password-file F  with --lock: the file whose first line is the access\n"
           "                    password, 8 hex digits (a regular file of at most " +
           std::to_string(base::kMaxSecretFileBytes) +
           " bytes)\n"
           "  --format F        text (default): serial, EPC and TID; csv: "
           "time,serial,epc,tid,uri,locked,ms;\n"
           "                    jsonl: a JSON object per tag\n"
           "Output: a line per tag commissioned, as it is done. On stderr: progress on a "
           "terminal\n(done/K, tags per minute, the last EPC), what needs the operator (several "
           "tags in the\nfield, a failed step and what the tag holds) and a summary at the "
           "end.\n"
           "Exit status: 0 when all K serials are done, 1 otherwise (a tag failed, --wait ran "
           "out,\nthe reader or the journal failed), 2 for a bad command line or a journal "
           "begun with other\noptions, 128+N after signal N, which ends the run between two "
           "tags.\n";
}

} // namespace vq::cli
