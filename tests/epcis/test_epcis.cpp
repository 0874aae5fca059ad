// EPCIS 2.0 events and the document writer: the JSON of each event kind, the EPC and read point
// URIs, and a file that is a whole document after every event, across a kill, a full disk and
// a later run.
#include "epcis/document_writer.h"
#include "epcis/object_event.h"
#include "epcis/read_point.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace vq::epcis;
using namespace std::chrono_literals;

namespace {

// 2026-12-18T12:00:00.123Z
const auto kTime = std::chrono::system_clock::time_point(1797595200123ms);

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether Python's JSON parser takes the file: independent of the writer's own idea of JSON.
bool parsesAsJson(const std::filesystem::path& p) {
    const std::string cmd =
        "/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1]))' '" + p.string() +
        "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/vq-epcis-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

ObjectEvent fixedId(ObjectEvent e) {
    e.eventId = "urn:uuid:00000000-0000-4000-8000-000000000001";
    return e;
}

const std::string kSgtin = "urn:epc:id:sgtin:0614141.812345.6789";
const std::string kReader = "urn:vq-uhf:reader:dock-1:/dev/ttyUSB0";

} // namespace

TEST(EpcisEvent, EachTagEventAsItsObjectEvent) {
    const std::string common = "{\"type\":\"ObjectEvent\",\"eventID\":\"urn:uuid:00000000-0000-"
                               "4000-8000-000000000001\",\"eventTime\":\"2026-12-18T12:00:00."
                               "123Z\",\"eventTimeZoneOffset\":\"+00:00\",\"epcList\":[\"" +
                               kSgtin + "\"],";
    const std::string where = ",\"readPoint\":{\"id\":\"" + kReader + "\"}}";
    EXPECT_EQ(eventJson(fixedId(arrival(kTime, kSgtin, kReader))),
              common + "\"action\":\"OBSERVE\",\"bizStep\":\"arriving\"" + where);
    EXPECT_EQ(eventJson(fixedId(departure(kTime, kSgtin, kReader))),
              common + "\"action\":\"OBSERVE\",\"bizStep\":\"departing\"" + where);
    EXPECT_EQ(eventJson(fixedId(commissioning(kTime, kSgtin, kReader))),
              common +
                  "\"action\":\"ADD\",\"bizStep\":\"commissioning\",\"disposition\":\"active\"" +
                  where);
    // Without the optional parts, and with text that needs escaping.
    ObjectEvent bare;
    bare.time = kTime;
    bare.epcs = {"a\"b"};
    EXPECT_EQ(eventJson(bare), "{\"type\":\"ObjectEvent\",\"eventTime\":\"2026-12-18T12:00:00."
                               "123Z\",\"eventTimeZoneOffset\":\"+00:00\",\"epcList\":[\"a\\\"b\"],"
                               "\"action\":\"OBSERVE\"}");
}

TEST(EpcisEvent, EpcUrisEventIdsAndReadPoints) {
    EXPECT_EQ(epcUriOfHex("3074257BF7194E4000001A85"), "urn:epc:id:sgtin:0614141.812345.6789");
    EXPECT_EQ(epcUriOfHex("3074257bf7194e4000001a85"), "urn:epc:id:sgtin:0614141.812345.6789");
    // No GS1 header: the Tag Data Standard's raw form, which loses nothing.
    EXPECT_EQ(epcUriOfHex("E2801160600002"), "urn:epc:raw:56.xE2801160600002");
    EXPECT_EQ(epcUriOfHex("E28"), "");
    EXPECT_EQ(epcUriOfHex("ZZ"), "");

    const std::regex uuid("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                          "[0-9a-f]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newEventId();
        ASSERT_TRUE(std::regex_match(id, uuid)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);

    EXPECT_EQ(readerReadPoint("dock-1", "/dev/ttyUSB0"), kReader);
    EXPECT_EQ(readerReadPoint("dock 1", "/dev/serial/by-id/usb-FTDI:x"),
              "urn:vq-uhf:reader:dock%201:/dev/serial/by-id/usb-FTDI%3Ax");
    EXPECT_FALSE(readPointError(readerReadPoint("dock 1", "/dev/pts/3")));
    EXPECT_FALSE(readPointError("urn:epc:id:sgln:0614141.00777.0"));
    EXPECT_FALSE(readPointError("https://id.example.com/414/0614141007770"));
    const struct {
        const char* uri;
        const char* error;
    } bad[] = {
        {"", "not empty"},           {"sgln:", "after its scheme"},
        {"0614141.00777", "scheme"}, {"urn:dock 1", "position 9"},
        {"urn:x%2", "two hex"},      {"ur n:x", "scheme of a read point"},
    };
    for (const auto& c : bad) {
        const auto e = readPointError(c.uri);
        ASSERT_TRUE(e) << c.uri;
        EXPECT_NE(e->find(c.error), std::string::npos) << c.uri << ": " << *e;
    }
}

TEST(EpcisDocument, AWholeDocumentAfterEveryEventContinuedByALaterRun) {
    TempDir dir;
    const auto file = dir.path / "dock.epcis.json";
    const std::string head = "{\"@context\":[\"https://ref.gs1.org/standards/epcis/2.0.0/"
                             "epcis-context.jsonld\"],\"type\":\"EPCISDocument\",\"schemaVersion\":"
                             "\"2.0\",\"creationDate\":\"2026-12-18T12:00:00.123Z\",\"epcisBody\":"
                             "{\"eventList\":[";
    {
        auto opened = DocumentWriter::open(file, kTime);
        ASSERT_TRUE(opened.writer) << opened.error;
        EXPECT_EQ(slurp(file), head + "\n]}}\n");
        EXPECT_TRUE(parsesAsJson(file));
        const auto a = fixedId(arrival(kTime, kSgtin, kReader));
        ASSERT_TRUE(opened.writer->append(a));
        EXPECT_EQ(slurp(file), head + "\n" + eventJson(a) + "\n]}}\n");
        ASSERT_TRUE(opened.writer->append(departure(kTime + 5s, kSgtin, kReader)));
        EXPECT_TRUE(parsesAsJson(file));
        // A second writer would write over the first one's events.
        const auto second = DocumentWriter::open(file, kTime);
        EXPECT_FALSE(second.writer);
        EXPECT_NE(second.error.find("being written by another program"), std::string::npos)
            << second.error;
        EXPECT_TRUE(opened.writer->close());
        EXPECT_FALSE(opened.writer->append(a));
    }
    // The next run continues the document: its creation date stays, the events follow.
    auto again = DocumentWriter::open(file, kTime + 1h);
    ASSERT_TRUE(again.writer) << again.error;
    EXPECT_TRUE(again.writer->continued());
    ASSERT_TRUE(again.writer->append(commissioning(kTime + 1h, kSgtin, kReader)));
    again.writer->close();
    const std::string text = slurp(file);
    EXPECT_EQ(text.rfind(head, 0), 0u);
    // After the head, before each event and the brackets: three events, five line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_TRUE(parsesAsJson(file));
}

TEST(EpcisDocument, AnotherFileIsRefusedAndLeftAsItWas) {
    TempDir dir;
    const struct {
        const char* name;
        std::string content;
    } others[] = {
        {"notes.txt", "pallet 17 left at 14:02\n"},
        {"other.json", "{\"@context\":[\"x\"],\"eventList\":[]}\n"},
        {"cut.json", "{\"@context\":[\"https://ref.gs1.org/standards/epcis/2.0.0/"
                     "epcis-context.jsonld\"],\"type\":\"EPCISDocument\",\"epcisBody\":{"
                     "\"eventList\":[\n{\"type\":\"ObjectEv"},
    };
    for (const auto& o : others) {
        const auto file = dir.path / o.name;
        std::ofstream(file) << o.content;
        const auto opened = DocumentWriter::open(file, kTime);
        EXPECT_FALSE(opened.writer) << o.name;
        EXPECT_NE(opened.error.find("is not an EPCIS document written by vq-uhf"),
                  std::string::npos)
            << opened.error;
        EXPECT_EQ(slurp(file), o.content);
    }
    const auto folder = DocumentWriter::open(dir.path, kTime);
    EXPECT_FALSE(folder.writer);
    const auto nowhere = DocumentWriter::open(dir.path / "no" / "such.json", kTime);
    EXPECT_NE(nowhere.error.find("cannot open the EPCIS file"), std::string::npos) << nowhere.error;
}

// A writer killed while it appends as fast as it can leaves a document that parses and that a
// later run continues.
TEST(EpcisDocument, AKilledRunLeavesAWholeDocument) {
    TempDir dir;
    const auto file = dir.path / "killed.json";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto opened = DocumentWriter::open(file, kTime);
        for (int i = 0; opened.writer; ++i)
            opened.writer->append(arrival(kTime + std::chrono::milliseconds(i),
                                          "urn:epc:id:sgtin:0614141.812345." + std::to_string(i),
                                          kReader));
        _exit(1);
    }
    std::this_thread::sleep_for(300ms);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(parsesAsJson(file)) << slurp(file).substr(0, 300);
    auto again = DocumentWriter::open(file, kTime);
    ASSERT_TRUE(again.writer) << again.error;
    EXPECT_TRUE(again.writer->append(arrival(kTime, kSgtin, kReader)));
    again.writer->close();
    EXPECT_TRUE(parsesAsJson(file));
}

// A file that cannot grow (a full disk; here a file size limit) refuses the event and keeps
// the document it was.
TEST(EpcisDocument, AnEventThatDoesNotFitLeavesTheDocumentAsItWas) {
    TempDir dir;
    const auto file = dir.path / "full.json";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        auto opened = DocumentWriter::open(file, kTime);
        if (!opened.writer || !opened.writer->append(arrival(kTime, kSgtin, kReader)))
            _exit(10);
        const rlimit limit{static_cast<rlim_t>(std::filesystem::file_size(file) + 100),
                           RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        ObjectEvent big = arrival(kTime, kSgtin, kReader);
        big.epcs.assign(1, std::string(500, 'x'));
        if (opened.writer->append(big))
            _exit(11);
        _exit(opened.writer->error().find("cannot write the EPCIS file") != std::string::npos ? 0
                                                                                              : 12);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parsesAsJson(file)) << slurp(file);
    EXPECT_EQ(slurp(file).find("xxxx"), std::string::npos);
}
