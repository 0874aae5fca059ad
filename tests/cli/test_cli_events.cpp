// Tag events and filters of `vq-uhf inventory` against the simulator: the conveyor gives each
// tag one arrival and one departure, the filters keep other tags out, and what cannot work is
// refused before the port opens.
#include "cli_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using vq::test::CliRun;

CliRun runCli(std::vector<std::string> args) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args));
}

struct Event {
    std::string id, event, time, epc, lastSeen, reason;
};

// The events of --format jsonl; a line that is not one fails the test.
std::vector<Event> eventsOf(const std::string& jsonl) {
    static const std::regex line(
        R"re(^\{"id":"([0-9a-f]{16}-\d+)","event":"(arrived|departed|interval)","time":"([^"]+)","epc":"([0-9A-F]+)","port":\d+,"device":"/dev/[^"]+","first_seen":"[^"]+","last_seen":"([^"]+)","reads":\d+(?:,"reason":"(absent|end|evicted)")?\}$)re");
    std::vector<Event> events;
    for (const std::string& text : vq::test::lines(jsonl)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, line)) << text;
        if (!m.empty()) {
            events.push_back({m[1], m[2], m[3], m[4], m[5], m[6]});
        }
    }
    return events;
}

// Milliseconds of the day of an ISO time "…THH:MM:SS.mmmZ" (the runs stay within a day).
long msOfDay(const std::string& iso) {
    const std::size_t t = iso.find('T');
    return ((std::stol(iso.substr(t + 1, 2)) * 60 + std::stol(iso.substr(t + 4, 2))) * 60 +
            std::stol(iso.substr(t + 7, 2))) *
               1000 +
           std::stol(iso.substr(t + 10, 3));
}

TEST(CliEvents, AConveyorGivesEachTagOneArrivalThenOneDeparture) {
    // Five tags, each 600 ms in the field with 400 ms between them: the last leaves 4.6 s after
    // the first request.
    vq::test::SimProcess sim({"--conveyor", "5", "--dwell", "600", "--gap", "400", "--seed", "4"});
    const CliRun r =
        runCli({"inventory", "--port", std::to_string(sim.com()), "--follow", "--duration", "5.8",
                "--report", "events", "--depart-after", "0.3", "--format", "jsonl"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<Event> events = eventsOf(r.out);
    std::map<std::string, std::vector<const Event*>> byTag;
    std::vector<std::string> order;
    for (const Event& e : events) {
        if (byTag[e.epc].empty()) {
            order.push_back(e.epc);
        }
        byTag[e.epc].push_back(&e);
    }
    ASSERT_EQ(order.size(), 5u) << r.out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& tag = byTag[order[i]];
        ASSERT_EQ(tag.size(), 2u) << order[i];
        EXPECT_EQ(tag[0]->event, "arrived");
        EXPECT_EQ(tag[1]->event, "departed");
        // The last tag may still be found gone only by the end of a slow run.
        if (i + 1 < order.size() || tag[1]->reason != "end") {
            EXPECT_EQ(tag[1]->reason, "absent") << order[i];
            EXPECT_GE(msOfDay(tag[1]->time) - msOfDay(tag[1]->lastSeen), 300) << order[i];
        }
    }
    // One tag at a time: each departs before the next arrives.
    for (std::size_t i = 0; i + 1 < events.size(); i += 2) {
        EXPECT_EQ(events[i].epc, events[i + 1].epc);
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(events[i].id.ends_with("-" + std::to_string(i + 1))) << events[i].id;
        EXPECT_EQ(events[i].id.substr(0, 16), events[0].id.substr(0, 16));
        ids.insert(events[i].id);
    }
    EXPECT_EQ(ids.size(), events.size());
    EXPECT_NE(r.err.find("; events: 5 arrived, 5 departed (0 evicted), 0 present"),
              std::string::npos)
        << r.err;
}

TEST(CliEvents, FiltersChooseTheTagsOfEveryOutput) {
    const auto scenario = std::filesystem::temp_directory_path() /
                          ("vq-cli-events-" + std::to_string(::getpid()) + ".json");
    // urn:epc:tag:sgtin-96:3.0614141.812345.6789, the same company's serial 1 of another item,
    // and a factory EPC.
    std::ofstream(scenario) << R"({"gen2": [{"epc": "3074257BF7194E4000001A85"},
                                            {"epc": "3074257BF7194E8000000001"},
                                            {"epc": "E2806894000000000000ABCD"}]})";
    vq::test::SimProcess sim({"--scenario", scenario.string(), "--fixed-order"});
    const std::string port = std::to_string(sim.com());
    struct Case {
        std::vector<std::string> filters;
        std::set<std::string> epcs;
    };
    const Case cases[] = {
        {{}, {"3074257BF7194E4000001A85", "3074257BF7194E8000000001", "E2806894000000000000ABCD"}},
        {{"--match", "urn:epc:pat:sgtin-96:3.0614141.812345.*"}, {"3074257BF7194E4000001A85"}},
        {{"--match", "urn:epc:pat:sgtin-96:*.0614141.*.*", "--exclude-prefix", "3074257bf7194e4"},
         {"3074257BF7194E8000000001"}},
        {{"--epc-prefix", "E2", "--epc-prefix", "3074257BF7194E8"},
         {"3074257BF7194E8000000001", "E2806894000000000000ABCD"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"inventory", "--port", port, "--rounds", "2", "--csv"};
        args.insert(args.end(), c.filters.begin(), c.filters.end());
        const CliRun r = runCli(args);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::set<std::string> epcs;
        const auto rows = vq::test::lines(r.out);
        for (std::size_t i = 1; i < rows.size(); ++i) { // round,index,epc,time
            const std::size_t at = rows[i].find(',', rows[i].find(',') + 1) + 1;
            epcs.insert(rows[i].substr(at, rows[i].find(',', at) - at));
        }
        EXPECT_EQ(epcs, c.epcs) << (c.filters.empty() ? "" : c.filters[1]);
        EXPECT_EQ(rows.size(), 1 + 2 * c.epcs.size()) << r.out;
    }
    std::filesystem::remove(scenario);
}

// A reader that stops answering for longer than --depart-after makes no tag depart: the tags
// are still there when it answers again, and depart only at the end.
TEST(CliEvents, ALostReaderMakesNoTagDepart) {
    vq::test::SimProcess sim;
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-lost-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    const pid_t pid =
        vq::test::startCli(VQ_CLI_EXECUTABLE,
                           {"inventory", "--port", std::to_string(sim.com()), "--follow",
                            "--report", "events", "--depart-after", "0.5", "--format", "jsonl"},
                           {{}, out, err});
    ASSERT_GT(pid, 0);
    ::usleep(1000000);
    ::kill(sim.pid(), SIGSTOP); // the reader answers nothing
    ::usleep(3000000);
    ::kill(sim.pid(), SIGCONT);
    ::usleep(1500000);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string errText = vq::test::slurp(err);
    EXPECT_NE(errText.find("failed"), std::string::npos) << errText;
    const std::vector<Event> events = eventsOf(vq::test::slurp(out));
    ASSERT_EQ(events.size(), 10u) << vq::test::slurp(out);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].event, i < 5 ? "arrived" : "departed");
        EXPECT_EQ(events[i].reason, i < 5 ? "" : "end") << events[i].epc;
    }
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

// The plain table of watch, printed every 5 s: a tag that departed is marked, and 10 s after its
// departure it is gone.
TEST(CliEvents, WatchMarksADepartedTagThenLetsItGo) {
    // Two tags, gone from the field 0.5 s and 1.3 s after the first request.
    vq::test::SimProcess sim({"--conveyor", "2", "--dwell", "500", "--gap", "300"});
    const auto out = std::filesystem::temp_directory_path() /
                     ("vq-cli-watch-gone-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    const pid_t pid = vq::test::startCli(
        VQ_CLI_EXECUTABLE, {"watch", "--port", std::to_string(sim.com()), "--depart-after", "0.3"},
        {{}, out, err});
    ASSERT_GT(pid, 0);
    ::usleep(12500000); // frames at 5 and 10 s, and one at the end
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vq::test::slurp(err);
    // The tables, each ended by an empty line.
    std::vector<std::vector<std::string>> tables(1);
    for (const std::string& line : vq::test::lines(vq::test::slurp(out))) {
        if (line.empty()) {
            tables.emplace_back();
        } else {
            tables.back().push_back(line);
        }
    }
    tables.pop_back();
    ASSERT_EQ(tables.size(), 3u) << vq::test::slurp(out);
    // At 5 s: both tags, each marked.
    ASSERT_EQ(tables[0].size(), 4u);
    for (int row : {2, 3}) {
        EXPECT_TRUE(tables[0][row].ends_with("  departed")) << tables[0][row];
    }
    // At the end, more than 10 s after both departed: the header and headings only.
    EXPECT_EQ(tables[2].size(), 2u) << tables[2].back();
    EXPECT_NE(tables[2][0].find("  2 tags  "), std::string::npos) << tables[2][0];
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

TEST(CliEvents, WhatCannotWorkIsRefusedBeforeThePortOpens) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--match", "urn:epc:pat:sgtin-96:3.0614141.*.[5-1]"},
         "--match 'urn:epc:pat:sgtin-96:3.0614141.*.[5-1]': part 4 '[5-1]' (serial): the range "
         "ends below its start"},
        {{"--match", "urn:epc:id:sgtin:0614141.812345.1"},
         "a pattern URI starts with urn:epc:pat:"},
        {{"--epc-prefix", "30X8"}, "--epc-prefix '30X8': 'X' at 3 is not a hex digit"},
        {{"--exclude-prefix", ""}, "--exclude-prefix '': an EPC prefix needs at least one hex"},
        {{"--report", "all"}, "--report takes reads, events or interval=S, not 'all'"},
        {{"--report", "interval=0"}, "--report interval=S takes seconds 0.1 to 86400"},
        {{"--report", "events", "--depart-after", "0.05"},
         "--depart-after takes seconds 0.1 to 86400, not '0.05'"},
        {{"--report", "events", "--depart-after", "86401"}, "--depart-after takes seconds"},
        {{"--report", "events", "--max-tags", "0"}, "--max-tags takes a number of tags 1 to"},
        {{"--depart-after", "3"}, "--depart-after goes with --report events or interval=S"},
        {{"--report", "events", "--report", "reads"}, "option --report is given more than once"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"inventory", "--port", "/nonexistent/tty", "--follow"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
