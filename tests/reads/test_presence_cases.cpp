// The case table of tests/reads/presence_cases.txt through reads::PresenceTracker; the Python
// package's twin of the tracker runs the same table (tests/python/test_events.py), so both are
// held to one set of answers.
#include "reads/presence_tracker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace std::chrono_literals;

struct Case {
    std::string name;
    std::vector<std::vector<std::string>> steps; // round / fail / finish lines, in order
    std::vector<std::vector<std::string>> expected;
    PresenceSettings settings;
    int line = 0;
};

std::vector<Case> loadCases() {
    std::ifstream in(VQ_PRESENCE_CASES);
    std::vector<Case> cases;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        if (w[0] == "case") {
            cases.push_back({});
            cases.back().name = w.at(1);
            cases.back().line = number;
            cases.back().settings.runId = "run";
            cases.back().settings.com = 3;
            continue;
        }
        if (cases.empty()) {
            ADD_FAILURE() << "line " << number << ": no case yet";
            continue;
        }
        Case& c = cases.back();
        if (w[0] == "depart_after") {
            c.settings.departAfter = std::chrono::milliseconds(std::stoll(w.at(1)));
        } else if (w[0] == "max_tags") {
            c.settings.maxTags = std::stoul(w.at(1));
        } else if (w[0] == "interval") {
            c.settings.interval = std::chrono::milliseconds(std::stoll(w.at(1)));
        } else if (w[0] == "round" || w[0] == "fail" || w[0] == "finish") {
            c.steps.push_back(w);
        } else if (w[0] == "expect") {
            c.expected.emplace_back(w.begin() + 1, w.end());
        } else {
            ADD_FAILURE() << "line " << number << ": unknown word " << w[0];
        }
    }
    return cases;
}

long long msFromStart(TimePoint t, TimePoint start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
}

TEST(PresenceCases, TrackerGivesTheTableAnswers) {
    const std::vector<Case> cases = loadCases();
    ASSERT_FALSE(cases.empty()) << "no cases in " << VQ_PRESENCE_CASES;
    const TimePoint start = TimePoint{} + 1'700'000'000s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " (line " + std::to_string(c.line) + ")");
        PresenceTracker tracker(c.settings);
        std::vector<TagEvent> out;
        std::uint64_t number = 0;
        for (const auto& step : c.steps) {
            const TimePoint t = start + std::chrono::milliseconds(std::stoll(step.at(1)));
            if (step[0] == "finish") {
                tracker.finish(t, out);
                continue;
            }
            Round r{};
            r.time = t;
            r.number = ++number;
            r.com = 3;
            r.failed = step[0] == "fail";
            int index = 0;
            for (std::size_t i = 2; i < step.size(); ++i) {
                r.reads.push_back({t, number, ++index, step[i], {}, 3});
            }
            tracker.addRound(r, out);
        }
        std::vector<std::vector<std::string>> got;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const TagEvent& e = out[i];
            EXPECT_EQ(e.id, "run-" + std::to_string(i + 1));
            std::vector<std::string> row{std::string(eventName(e.kind)),
                                         e.epc,
                                         std::to_string(msFromStart(e.time, start)),
                                         std::to_string(msFromStart(e.firstSeen, start)),
                                         std::to_string(msFromStart(e.lastSeen, start)),
                                         std::to_string(e.reads)};
            if (e.reason != DepartReason::None) {
                row.emplace_back(reasonName(e.reason));
            }
            got.push_back(std::move(row));
        }
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace vq::reads
