// The journal on disk: its lines, read back exactly as written; a last line cut short by a crash
// is mended, anything else that is not an event refuses the file; one run at a time. And the
// access password file.
#include "base/secret_file.h"
#include "commission/event.h"
#include "commission/journal.h"
#include "commission/json_line.h"
#include "commission/password_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq::commission;
namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own and removes it with everything in it when the test ends,
// also when an ASSERT returns early.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vq-journal-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The path
        // is copied out before that buffer goes.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// Reads in binary so that NUL bytes and line ends are compared as they lie on disk. A missing file
// reads as empty text, so tests that care about absence ask fs::exists.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next open sees the whole text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Event runEvent() {
    Event e;
    e.time = "2026-12-15T21:04:05.123Z";
    e.step = Step::Run;
    e.result = "started";
    e.run = RunSettings{"urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", 1000, 50, true, {}};
    return e;
}

// Only the serial varies, so two calls with the same serial compare equal. A step that carries no
// old EPC has to clear oldEpc after copying this event.
Event writingEvent(std::uint64_t serial) {
    Event e;
    e.time = "2026-12-15T21:04:06.000Z";
    e.step = Step::Writing;
    e.serial = serial;
    e.epc = "3034257BF7194E40000003E8";
    e.tid = "E2806894200091A2168ECA38";
    e.result = "started";
    e.oldEpc = "E28068942222730559E97813";
    return e;
}

TEST(JsonLine, ReadsFlatObjectsAndNothingElse) {
    const auto o = JsonObject::parse(
        R"( {"a":"x\"\\\/\n\u00e9\ud83d\ude00","n":-12,"z":0,"t":true,"f":false} )");
    ASSERT_TRUE(o);
    EXPECT_EQ(*o->text("a"), "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(o->integer("n"), -12);
    EXPECT_EQ(o->integer("z"), 0);
    EXPECT_EQ(o->boolean("t"), true);
    EXPECT_EQ(o->boolean("f"), false);
    EXPECT_EQ(o->text("n"), nullptr) << "a number is no text";
    EXPECT_FALSE(o->integer("missing"));
    EXPECT_TRUE(JsonObject::parse("{}"));

    // Besides broken syntax, this refuses valid JSON that a journal line has no use for: nesting,
    // arrays, null and fractions. A repeated key, a 20-digit integer, a raw control byte, half a
    // surrogate pair and a second object after a newline are refused too.
    for (const char* bad :
         {"", "{", "}", "[]", R"({"a":1,})", R"({"a":1}x)", R"({"a":1,"a":2})", R"({"a":{"b":1}})",
          R"({"a":[1]})", R"({"a":null})", R"({"a":1.5})", R"({"a":01})",
          R"({"a":99999999999999999999})", R"({a:1})", R"({"a":"\x"})", "{\"a\":\"\x01\"}",
          R"({"a":"\ud83d"})", R"({"a":"open)", "{\"a\":1}\n{\"b\":2}"}) {
        EXPECT_FALSE(JsonObject::parse(bad)) << bad;
    }

    JsonObject w;
    w.addText("s", "a\"b\n").addInteger("i", -3).addBoolean("b", true);
    // Fields come out in the order they were added, and the newline in the text is written as an
    // escape, so an object always takes up one line.
    EXPECT_EQ(w.line(), R"({"s":"a\"b\n","i":-3,"b":true})");
    const auto back = JsonObject::parse(w.line());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->text("s"), "a\"b\n");
}

// A parser used again line after line: the fields are views into the line or into buffers of
// its own for escaped strings, and nothing of one line shows through in the next.
TEST(JsonLine, AReusedParserReadsEachLineAfresh) {
    FlatObject o;
    ASSERT_TRUE(o.parse(R"({"k\u0065y":"a\tb","n":5,"other":"c\"d"})"));
    EXPECT_EQ(o.text("key"), "a\tb");
    EXPECT_EQ(o.text("other"), "c\"d");
    EXPECT_EQ(o.integer("n"), 5);
    // Held in a named string because the fields read below point into it; it has to outlive them.
    const std::string plain = R"({"key":"plain","b":false})";
    ASSERT_TRUE(o.parse(plain));
    EXPECT_EQ(o.text("key"), "plain");
    // The value starts at offset 8, right after the eight characters {"key":" of the line.
    EXPECT_EQ(o.text("key")->data(), plain.data() + 8) << "a plain string is a view of the line";
    EXPECT_FALSE(o.text("other")) << "a key of the line before";
    EXPECT_FALSE(o.integer("n"));
    EXPECT_EQ(o.boolean("b"), false);
    EXPECT_FALSE(o.parse(R"({"key":"x","key":"y"})"));
    EXPECT_FALSE(o.parse(R"({"a":"\u00"})"));

    // An event read into one used again loses the fields of the event before.
    Event e;
    // This form returns something that tests true on an error, so false means the event was read
    // into e. The parser o is the one whose last two lines were refused, which must not affect it.
    EXPECT_FALSE(eventFromJsonLine(toJsonLine(writingEvent(1000)), o, e));
    EXPECT_EQ(e.oldEpc, writingEvent(1000).oldEpc);
    Event done = writingEvent(1000);
    done.step = Step::Done;
    done.oldEpc.clear();
    done.result = "ok";
    EXPECT_FALSE(eventFromJsonLine(toJsonLine(done), o, e));
    // The line for done has no old EPC, so equality holds only if the one read into e just before
    // was cleared.
    EXPECT_EQ(e, done);
    EXPECT_TRUE(eventFromJsonLine(R"({"step":"done","time":"t","result":"ok"})", o, e));
}

TEST(JournalEvents, EveryStepReadsBackAsWritten) {
    std::vector<Event> events{runEvent(), writingEvent(1000)};
    // Run and Writing are already in the list above, since they carry fields of their own; the
    // remaining steps share one shape, and only Failed also fills holds.
    for (const Step step :
         {Step::Written, Step::Verified, Step::Done, Step::Failed, Step::Released, Step::Retired}) {
        Event e = writingEvent(1001);
        e.step = step;
        e.oldEpc.clear();
        e.result = step == Step::Failed ? "write failed: 0xFB (no tag)" : "ok";
        if (step == Step::Failed) {
            e.holds = std::string(kHoldsUnknown);
        }
        events.push_back(e);
    }
    for (const Event& e : events) {
        const std::string line = toJsonLine(e);
        const auto back = eventFromJsonLine(line);
        ASSERT_TRUE(std::holds_alternative<Event>(back)) << line;
        EXPECT_EQ(std::get<Event>(back), e) << line;
    }
    // The round trip above would still pass if writer and reader changed together. This literal
    // pins the key names and their order, on which journals already on disk depend.
    EXPECT_EQ(toJsonLine(writingEvent(1000)),
              R"({"time":"2026-12-15T21:04:06.000Z","step":"writing","serial":1000,)"
              R"("epc":"3034257BF7194E40000003E8","tid":"E2806894200091A2168ECA38",)"
              R"("result":"started","old_epc":"E28068942222730559E97813"})");

    // Each row is well-formed JSON, so it is the event check that refuses it: an unknown step, an
    // empty tid, a negative serial, a digit that is not hex, lower-case hex, writing without
    // old_epc, a run with only some of its settings, and a missing time.
    for (const char* bad : {
             R"({"time":"t","step":"sleeping","result":"ok"})",
             R"({"time":"t","step":"done","result":"ok","serial":1,"epc":"30","tid":""})",
             R"({"time":"t","step":"done","result":"ok","serial":-1,"epc":"30","tid":"E2"})",
             R"({"time":"t","step":"done","result":"ok","serial":1,"epc":"3g","tid":"E2"})",
             R"({"time":"t","step":"done","result":"ok","serial":1,"epc":"30","tid":"e2"})",
             R"({"time":"t","step":"writing","result":"started","serial":1,"epc":"30","tid":"E2"})",
             R"({"time":"t","step":"run","result":"started","template":"x","count":1,"lock":true})",
             R"({"step":"done","result":"ok","serial":1,"epc":"30","tid":"E2"})",
         }) {
        EXPECT_TRUE(std::holds_alternative<std::string>(eventFromJsonLine(bad))) << bad;
    }
}

TEST(Journal, CreatesAppendsAndReadsBack) {
    TempDir dir;
    const fs::path path = dir / "run.jsonl";
    {
        // The inner block matters: the journal is held until opened is destroyed, and the
        // reopening further down succeeds only after that.
        auto opened = Journal::open(path);
        ASSERT_TRUE(std::holds_alternative<Journal>(opened)) << std::get<std::string>(opened);
        Journal& j = std::get<Journal>(opened);
        EXPECT_TRUE(j.created());
        EXPECT_TRUE(j.events().empty());
        std::string error;
        ASSERT_TRUE(j.append(runEvent(), &error)) << error;
        ASSERT_TRUE(j.append(writingEvent(1000), &error)) << error;

        // One run at a time: a second opening is refused while this one holds it.
        const auto second = Journal::open(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(second));
        EXPECT_NE(std::get<std::string>(second).find("in use by another run"), std::string::npos);
    }
    // Each event is one line with its own newline, the last one included. That final newline is
    // what tells a complete line from one cut short.
    EXPECT_EQ(slurp(path), toJsonLine(runEvent()) + "\n" + toJsonLine(writingEvent(1000)) + "\n");
    auto again = Journal::open(path);
    ASSERT_TRUE(std::holds_alternative<Journal>(again));
    const Journal& j = std::get<Journal>(again);
    EXPECT_FALSE(j.created());
    EXPECT_EQ(j.events(), (std::vector<Event>{runEvent(), writingEvent(1000)}));
    // The note is empty because nothing had to be mended.
    EXPECT_EQ(j.note(), "");
}

// A crash in the middle of an append leaves a line without its end: it is dropped and cut off,
// and the next append starts a line of its own.
TEST(Journal, ALastLineCutShortIsMended) {
    TempDir dir;
    const fs::path path = dir / "run.jsonl";
    const std::string whole = toJsonLine(runEvent()) + "\n";
    // Forty characters end inside the key "step": 9 up to the time value, 24 for the time, then 7
    // more.
    const std::string cut = toJsonLine(writingEvent(1000)).substr(0, 40);
    // The tails are a partial event, 300 NUL bytes and a single brace. What they share is the
    // missing newline, and that alone makes them a cut line and not damage.
    for (const std::string& tail : {cut, std::string(300, '\0'), std::string("{")}) {
        put(path, whole + tail);
        auto opened = Journal::open(path);
        ASSERT_TRUE(std::holds_alternative<Journal>(opened)) << std::get<std::string>(opened);
        Journal& j = std::get<Journal>(opened);
        EXPECT_EQ(j.events(), std::vector<Event>{runEvent()});
        // Opening only reads and remembers where the good part ends, so a run that stops before
        // its first append leaves the file untouched.
        EXPECT_EQ(slurp(path), whole + tail) << "nothing is cut before the first append";
        EXPECT_NE(
            j.note().find("its last line was cut short (" + std::to_string(tail.size()) + " bytes"),
            std::string::npos)
            << j.note();
        std::string error;
        ASSERT_TRUE(j.append(writingEvent(1001), &error)) << error;
        // The tail has to go before the new line is written. Otherwise the two would run together
        // into one line that ends in a newline and is no event, and the next opening would refuse
        // the file.
        EXPECT_EQ(slurp(path), whole + toJsonLine(writingEvent(1001)) + "\n");
    }
}

// A run refused or failing before its first line leaves no file; the first append creates it.
TEST(Journal, AMissingFileIsCreatedByTheFirstAppendOnly) {
    TempDir dir;
    const fs::path path = dir / "run.jsonl";
    {
        auto opened = Journal::open(path);
        ASSERT_TRUE(std::holds_alternative<Journal>(opened)) << std::get<std::string>(opened);
        std::string error;
        // With nothing appended there is no file to sync, and that counts as success.
        EXPECT_TRUE(std::get<Journal>(opened).sync(&error)) << error;
    }
    EXPECT_FALSE(fs::exists(path));
    {
        auto opened = Journal::open(path);
        Journal& j = std::get<Journal>(opened);
        EXPECT_TRUE(j.created());
        // Both openings succeed because there is no file yet that one of them could hold. The
        // clash can only show at the first append.
        auto other = Journal::open(path); // a second run that came meanwhile
        std::string error;
        ASSERT_TRUE(j.append(runEvent(), &error)) << error;
        EXPECT_TRUE(fs::exists(path));
        // The later run must fail here and not add to a file whose events it never read; its own
        // list of events is still empty.
        EXPECT_FALSE(std::get<Journal>(other).append(runEvent(), &error));
        EXPECT_NE(error.find("was created by another run meanwhile"), std::string::npos) << error;
    }
    EXPECT_EQ(slurp(path), toJsonLine(runEvent()) + "\n");
}

TEST(Journal, AnythingElseThatIsNoEventRefusesTheFile) {
    TempDir dir;
    const fs::path path = dir / "run.jsonl";
    const std::string run = toJsonLine(runEvent()) + "\n";
    // Every text ends in a newline, so none of them passes for a cut line, not even where the bad
    // line is the last. An empty line and a single stray x after a good event are enough to refuse
    // the file.
    for (const std::string& text :
         {run + "garbage\n" + toJsonLine(writingEvent(1000)) + "\n", run + "\n",
          std::string("{\"not\":\"an event\"}\n"), run + toJsonLine(writingEvent(1000)) + "x\n"}) {
        put(path, text);
        const auto opened = Journal::open(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << text;
        EXPECT_NE(std::get<std::string>(opened).find("is damaged or no journal: line"),
                  std::string::npos)
            << std::get<std::string>(opened);
        EXPECT_EQ(slurp(path), text) << "a refused journal is left as it is";
    }
    // The path ends in "/." and so names the directory itself, which cannot serve as a journal.
    const auto folder = Journal::open((dir / "").string() + ".");
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    // Missing parent folders are not created; the error comes at opening, before a run has begun.
    const auto missingFolder = Journal::open(dir / "no/such/folder.jsonl");
    ASSERT_TRUE(std::holds_alternative<std::string>(missingFolder));
    EXPECT_NE(std::get<std::string>(missingFolder).find("cannot open"), std::string::npos);
}

TEST(PasswordFile, OneLineOfEightHexDigitsNeverQuoted) {
    TempDir dir;
    const fs::path path = dir / "password";
    // Either case of hex is taken, a carriage return is dropped, lines after the first are
    // ignored, and the final newline may be missing.
    for (const auto& [text, password] :
         {std::pair<std::string, std::uint32_t>{"1234ABCD\n", 0x1234ABCD},
          {"1234abcd\r\nsecond line\n", 0x1234ABCD},
          {"00000001", 1}}) {
        put(path, text);
        const PasswordFile p = readAccessPasswordFile(path);
        EXPECT_EQ(p.password, password) << text;
        EXPECT_EQ(p.error, "") << text;
    }
    // SECRET99 has the right length but is not hex, and 1234ABC is one digit short. The last row
    // starts with a good line, yet 9 + 4096 bytes exceed the limit, so the size refuses it
    // regardless of the first line.
    const std::pair<std::string, const char*> refused[] = {
        {"00000000\n", "holds 00000000, which locks nothing"},
        {"SECRET99\n", "does not start with a line of 8 hex digits"},
        {"1234ABC\n", "does not start with a line of 8 hex digits"},
        {"\n1234ABCD\n", "does not start with a line of 8 hex digits"},
        {"", "does not start with a line of 8 hex digits"},
        {"1234ABCD\n" + std::string(vq::base::kMaxSecretFileBytes, '#'),
         "holds more than 4096 bytes"},
    };
    for (const auto& [text, why] : refused) {
        put(path, text);
        const PasswordFile p = readAccessPasswordFile(path);
        EXPECT_FALSE(p.password) << why;
        EXPECT_NE(p.error.find(why), std::string::npos) << p.error;
        // This matters for the SECRET99 row: a mistyped password must not reach a log by way of
        // the error text.
        EXPECT_EQ(p.error.find("SECRET"), std::string::npos) << "the content is never shown";
    }
    EXPECT_NE(readAccessPasswordFile(dir / "missing").error.find("cannot read"), std::string::npos);
    EXPECT_NE(readAccessPasswordFile((dir / "").string()).error.find("is not a regular file"),
              std::string::npos);
    // A plain blocking open of a FIFO without a writer waits forever, so the reader has to find
    // out the file type without getting stuck. If it did not, this test would hang and not fail.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(readAccessPasswordFile(fifo).error.find("is not a regular file"), std::string::npos);
}

} // namespace
