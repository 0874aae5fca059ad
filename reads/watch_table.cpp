#include "reads/watch_table.h"

#include "reads/iso_time.h"
#include "reads/summary.h"

#include <algorithm>

namespace vq::reads {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // "…"
constexpr std::string_view kSortMark = "\xE2\x96\xBC"; // "▼": the rows' order, largest first
constexpr std::string_view kNewColour = "\x1b[32m";    // green
constexpr std::string_view kStaleColour = "\x1b[2m";   // dim
constexpr std::string_view kPlainColour = "\x1b[0m";

std::size_t columnsOf(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string padRight(std::string text, std::size_t columns) {
    const std::size_t have = columnsOf(text);
    if (have < columns) {
        text.append(columns - have, ' ');
    }
    return text;
}

std::string padLeft(const std::string& text, std::size_t columns) {
    const std::size_t have = columnsOf(text);
    return have < columns ? std::string(columns - have, ' ') + text : text;
}

struct Row {
    std::string id, reads, rate, first, last;
    bool departed = false;
};

} // namespace

WatchSort nextSort(WatchSort sort) {
    return sort == WatchSort::Reads ? WatchSort::LastSeen : WatchSort::Reads;
}

std::string fitColumns(std::string_view text, int columns) {
    if (columns <= 0) {
        return {};
    }
    if (columnsOf(text) <= static_cast<std::size_t>(columns)) {
        return std::string(text);
    }
    std::string out;
    int kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && ++kept == columns) {
            break;
        }
        out += text[i];
    }
    out += kEllipsis;
    return out;
}

std::vector<std::string> watchLines(const Snapshot& s, const WatchView& view) {
    std::vector<std::string> lines;
    lines.push_back(view.port + "  " + oneDecimal(s.fieldPerSecond10s) + " reads/s  " +
                    counted(s.distinctTags, "tag", "tags") + "  " +
                    counted(s.rounds, "round", "rounds") + "  " + std::to_string(s.failedRounds) +
                    " failed  " + counted(s.reconnections, "reconnection", "reconnections") +
                    (view.localTime ? "  local times" : "  times UTC"));

    // Rows that fit; the last line counts the others when not all do.
    const std::size_t total = s.tags.size();
    std::size_t shown = total;
    if (view.height > 0) {
        const std::size_t room = static_cast<std::size_t>(std::max(view.height - 2, 0));
        if (total > room) {
            shown = room == 0 ? 0 : room - 1;
        }
    }
    // Only the rows shown are put in order: a field of thousands of tags is drawn five times a
    // second. Equal keys keep the order first seen.
    std::vector<const TagStats*> order;
    order.reserve(total);
    for (const TagStats& t : s.tags) {
        order.push_back(&t);
    }
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown),
                      order.end(), [&](const TagStats* a, const TagStats* b) {
                          if (view.sort == WatchSort::Reads ? a->reads != b->reads
                                                            : a->lastSeen != b->lastSeen) {
                              return view.sort == WatchSort::Reads ? a->reads > b->reads
                                                                   : a->lastSeen > b->lastSeen;
                          }
                          return a < b;
                      });

    // The column the rows are sorted by carries the mark, which keeps the header line short
    // enough for an 80-column terminal.
    const bool byReads = view.sort == WatchSort::Reads;
    const Row heading{view.decode ? "URI" : "EPC",
                      byReads ? "READS" + std::string(kSortMark) : "READS", "READS/S", "FIRST SEEN",
                      byReads ? "LAST SEEN" : "LAST SEEN" + std::string(kSortMark)};
    const auto timeOfDay = view.localTime ? timeOfDayLocal : timeOfDayUtc;
    std::vector<Row> rows;
    std::vector<std::string_view> colours; // per row
    for (std::size_t i = 0; i < shown; ++i) {
        const TagStats& t = *order[i];
        rows.push_back({view.decode && !t.uri.empty() ? t.uri : t.epc, std::to_string(t.reads),
                        oneDecimal(t.perSecond10s), timeOfDay(t.firstSeen), timeOfDay(t.lastSeen),
                        t.departed});
        colours.push_back(t.departed || s.now - t.lastSeen >= kStaleTagAfter ? kStaleColour
                          : s.now - t.firstSeen < kNewTagFor                 ? kNewColour
                                                                             : std::string_view());
    }
    std::size_t w[5] = {};
    const auto widen = [&](const Row& r) {
        w[0] = std::max(w[0], columnsOf(r.id));
        w[1] = std::max(w[1], columnsOf(r.reads));
        w[2] = std::max(w[2], columnsOf(r.rate));
        w[3] = std::max(w[3], columnsOf(r.first));
        w[4] = std::max(w[4], columnsOf(r.last));
    };
    widen(heading);
    for (const Row& r : rows) {
        widen(r);
    }
    // A long EPC or URI gives way to the figures, down to a few characters of its start.
    const std::size_t figures = 2 + w[1] + 2 + w[2] + 2 + w[3] + 2 + w[4];
    if (view.width > 0 && w[0] + figures > static_cast<std::size_t>(view.width)) {
        w[0] = std::max<std::size_t>(
            view.width > static_cast<int>(figures) ? view.width - figures : 0, 8);
    }
    const auto format = [&](const Row& r) {
        return padRight(fitColumns(r.id, static_cast<int>(w[0])), w[0]) + "  " +
               padLeft(r.reads, w[1]) + "  " + padLeft(r.rate, w[2]) + "  " +
               padLeft(r.first, w[3]) + "  " + padLeft(r.last, w[4]) +
               (r.departed ? "  departed" : "");
    };
    lines.push_back(format(heading));
    for (const Row& r : rows) {
        lines.push_back(format(r));
    }
    if (shown < total) {
        lines.push_back(std::string(kEllipsis) + " " +
                        counted(total - shown, "more tag", "more tags"));
    }

    if (view.height > 0 && lines.size() > static_cast<std::size_t>(view.height)) {
        lines.resize(static_cast<std::size_t>(view.height));
    }
    if (view.width > 0) {
        for (std::string& line : lines) {
            line = fitColumns(line, view.width);
        }
    }
    // Rows start after the header line and the headings; escapes go on after the cut.
    for (std::size_t i = 0; view.colour && i < colours.size() && i + 2 < lines.size(); ++i) {
        if (!colours[i].empty()) {
            lines[i + 2] = std::string(colours[i]) + lines[i + 2] + std::string(kPlainColour);
        }
    }
    return lines;
}

std::string terminalFrame(const std::vector<std::string>& lines) {
    std::string out = "\x1b[H";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        out += "\x1b[K";
        if (i + 1 < lines.size()) {
            out += "\r\n";
        }
    }
    out += "\x1b[J";
    return out;
}

} // namespace vq::reads
