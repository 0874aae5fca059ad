// Many calls through the driver to a simulator that spoils, cuts, delays and drops a share of
// its answers. Every successful answer is compared with what the scenario holds: a success
// with other data is a silent corruption, the one failure that must never happen. Prints the
// count per result code for each operation and the silent corruptions; exits 1 if there were
// any, so a short run serves as a test.
//
//   bench_soak [--calls N] [--fault-rate P] [--seed S]   (default: 10,000 at 0.05, 1,000 at 0.3)
#include "UHFReader_DLL_Head.h"
#include "protocol/hex.h"
#include "sim_process.h"
#include "vq_uhf_ext.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(const std::string& text) {
    return vq::proto::parseHex(text).value();
}

// Twelve Gen2 tags with 62-byte EPCs (three records a frame: the inventory spans four frames),
// each with its own TID and 8 words of user memory, and three 6B tags with known memory.
struct Field {
    std::vector<Bytes> epcs;
    std::vector<Bytes> tids;
    std::vector<Bytes> ids;
    std::vector<Bytes> memories;
    std::string json;
};

Field makeField() {
    Field f;
    f.json = R"({"reader": {"address": 3, "version": [4, 2], "power": 21, "scan_time": 10},
                 "gen2": [)";
    for (int i = 0; i < 12; ++i) {
        char tail[9];
        std::snprintf(tail, sizeof tail, "%08X", 0xA0000000u + static_cast<unsigned>(i));
        const std::string epc = std::string(116, '3') + tail;
        const std::string tid = "E28011052000" + std::string(tail) + "C0DE";
        f.epcs.push_back(hex(epc));
        f.tids.push_back(hex(tid));
        f.json += i ? "," : "";
        f.json += R"({"epc": ")" + epc;
        f.json += R"(", "tid": ")" + tid;
        f.json += R"(", "user": ")" + std::string(32, '0') + R"("})";
    }
    f.json += R"(], "iso6b": [)";
    for (int i = 0; i < 3; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "E0040100%08X", 0x5000u + static_cast<unsigned>(i));
        std::string memory = id;
        for (int b = 8; b < 48; ++b) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02X", (b * 7 + i) & 0xFF);
            memory += byte;
        }
        f.ids.push_back(hex(id));
        f.memories.push_back(hex(memory));
        f.json +=
            std::string(i ? "," : "") + R"({"id": ")" + id + R"(", "memory": ")" + memory + R"("})";
    }
    f.json += "]}";
    return f;
}

struct Tally {
    std::map<int, long> results; // result code -> calls
    long silent = 0;             // successes whose data differ from the scenario
};

// One operation: returns the result; sets bad when a success carried other data than the truth.
using Op = std::function<std::int32_t(bool& bad)>;

// Opens the port, reads one word of a tag's TID at a random address, closes; cycles times, each
// in this process or each in a child process. A success with another word than the tag's at
// that address is a stale answer.
Tally connectionPerRead(const Field& field, int com, long cycles, unsigned seed, bool fork) {
    std::mt19937 random(seed);
    Tally tally;
    for (long n = 0; n < cycles; ++n) {
        const std::size_t tag = random() % field.tids.size();
        const auto wordPtr = static_cast<std::uint8_t>(random() % (field.tids[tag].size() / 2));
        auto oneRead = [&]() -> std::pair<std::int32_t, bool> {
            std::uint8_t adr = 0xFF;
            std::int32_t h = -1;
            std::int32_t r = OpenComPort(com, &adr, 5, &h);
            if (r != 0) {
                return {r, false};
            }
            Bytes epc = field.epcs[tag];
            std::array<std::uint8_t, 4> pwd{};
            std::uint8_t word[2] = {};
            std::int32_t err = -1;
            r = ReadCard_G2(&adr, epc.data(), 2, wordPtr, 1, pwd.data(), 0, 0, 0, word, 62, &err,
                            h);
            CloseSpecComPort(h);
            const bool stale = r == 0 && (word[0] != field.tids[tag][2 * wordPtr] ||
                                          word[1] != field.tids[tag][2 * wordPtr + 1]);
            return {r, stale};
        };
        if (!fork) {
            const auto [r, stale] = oneRead();
            ++tally.results[r];
            tally.silent += stale ? 1 : 0;
            continue;
        }
        // The child reports its result and whether the answer was stale through a pipe.
        int report[2];
        if (::pipe(report) != 0) {
            ++tally.results[-1];
            continue;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const auto [r, stale] = oneRead();
            const std::int32_t out[2] = {r, stale ? 1 : 0};
            (void)!::write(report[1], out, sizeof out);
            ::_exit(0);
        }
        ::close(report[1]);
        std::int32_t in[2] = {-1, 0};
        if (::read(report[0], in, sizeof in) != static_cast<ssize_t>(sizeof in)) {
            in[0] = -1; // the child died without a word
        }
        ::close(report[0]);
        ::waitpid(child, nullptr, 0);
        ++tally.results[in[0]];
        tally.silent += in[1];
    }
    return tally;
}

int run(long calls, double faultRate, unsigned seed) {
    const Field field = makeField();
    const auto file = std::filesystem::temp_directory_path() /
                      ("vq-soak-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << field.json;
    vq::test::SimProcess sim({"--scenario", file.string(), "--fault-rate",
                              std::to_string(faultRate), "--seed", std::to_string(seed)});
    std::filesystem::remove(file);
    std::int32_t h = -1;
    for (int attempt = 0; attempt < 50 && h < 0; ++attempt) {
        std::uint8_t adr = 0xFF;
        if (OpenComPort(sim.com(), &adr, 5, &h) != 0) {
            h = -1;
        }
    }
    if (h < 0) {
        std::fprintf(stderr, "bench_soak: cannot open COM%d: %s\n", sim.com(),
                     VqUhf_LastErrorText());
        return 2;
    }

    std::set<Bytes> allEpcs(field.epcs.begin(), field.epcs.end());
    std::set<Bytes> allIds(field.ids.begin(), field.ids.end());
    std::array<std::uint8_t, 4> pwd{};
    std::size_t turn = 0;
    const std::vector<std::pair<std::string, Op>> ops = {
        {"Inventory_G2",
         [&](bool& bad) {
             Bytes list(5001);
             std::int32_t total = 0, count = 0;
             std::uint8_t adr = 0xFF;
             const std::int32_t r = Inventory_G2(&adr, list.data(), &total, &count, h);
             if (r == 0x01) {
                 std::set<Bytes> seen;
                 for (std::int32_t p = 0, i = 0; i < count && p < total; ++i, p += 1 + list[p]) {
                     seen.emplace(list.begin() + p + 1, list.begin() + p + 1 + list[p]);
                 }
                 bad = seen != allEpcs || count != 12;
             }
             return r;
         }},
        {"ReadCard_G2 (TID)",
         [&](bool& bad) {
             const std::size_t t = turn % field.epcs.size();
             Bytes epc = field.epcs[t];
             Bytes data(24);
             std::int32_t err = -1;
             std::uint8_t adr = 0xFF;
             const std::int32_t r = ReadCard_G2(&adr, epc.data(), 2, 0, 6, pwd.data(), 0, 0, 0,
                                                data.data(), 62, &err, h);
             if (r == 0) {
                 bad = !std::equal(field.tids[t].begin(), field.tids[t].end(), data.begin());
             }
             return r;
         }},
        {"GetReaderInformation",
         [&](bool& bad) {
             std::uint8_t adr = 0xFF, v[2] = {}, type = 0, prot = 0, hi = 0, lo = 0, power = 0,
                          scan = 0;
             const std::int32_t r =
                 GetReaderInformation(&adr, v, &type, &prot, &hi, &lo, &power, &scan, h);
             if (r == 0) {
                 bad = adr != 3 || v[0] != 4 || v[1] != 2 || power != 21 || scan != 10;
             }
             return r;
         }},
        {"WriteCard_G2 + ReadCard_G2 (user)",
         [&](bool& bad) {
             const std::size_t t = turn % field.epcs.size();
             Bytes epc = field.epcs[t];
             const auto word = static_cast<std::uint8_t>(turn % 8);
             Bytes value{static_cast<std::uint8_t>(turn >> 8), static_cast<std::uint8_t>(turn)};
             std::int32_t err = -1;
             std::uint8_t adr = 0xFF;
             std::int32_t r = WriteCard_G2(&adr, epc.data(), 3, word, 2, value.data(), pwd.data(),
                                           0, 0, 0, 0, 62, &err, h);
             if (r != 0) {
                 return r;
             }
             Bytes back(2);
             r = ReadCard_G2(&adr, epc.data(), 3, word, 1, pwd.data(), 0, 0, 0, back.data(), 62,
                             &err, h);
             if (r == 0) {
                 bad = back != value;
             }
             return r;
         }},
        {"inventory2_6B",
         [&](bool& bad) {
             std::uint8_t content[8] = {0xE0, 0x04};
             Bytes list(5001);
             std::int32_t count = 0;
             std::uint8_t adr = 0xFF;
             const std::int32_t r =
                 inventory2_6B(&adr, 0, 0, 0xC0, content, list.data(), &count, h);
             if (r == 0x15) {
                 std::set<Bytes> seen;
                 for (std::int32_t i = 0; i < count; ++i) {
                     seen.emplace(list.begin() + 8 * i, list.begin() + 8 * i + 8);
                 }
                 bad = seen != allIds || count != 3;
             }
             return r;
         }},
        {"ReadCard_6B",
         [&](bool& bad) {
             const std::size_t t = turn % field.ids.size();
             Bytes id = field.ids[t];
             Bytes data(32);
             std::int32_t err = -1;
             std::uint8_t adr = 0xFF;
             const std::int32_t r = ReadCard_6B(&adr, id.data(), 8, 32, data.data(), &err, h);
             if (r == 0) {
                 bad = !std::equal(data.begin(), data.end(), field.memories[t].begin() + 8);
             }
             return r;
         }},
        {"CheckLock_6B",
         [&](bool& bad) {
             Bytes id = field.ids[turn % field.ids.size()];
             const std::int32_t at = static_cast<std::int32_t>(turn % 16);
             std::uint8_t state = 0xAA;
             std::int32_t err = -1;
             std::uint8_t adr = 0xFF;
             const std::int32_t r = CheckLock_6B(&adr, id.data(), at, &state, &err, h);
             if (r == 0) {
                 bad = state != (at < 8 ? 1 : 0);
             }
             return r;
         }},
    };

    std::map<std::string, Tally> tallies;
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < calls; ++n, ++turn) {
        const auto& [name, op] = ops[static_cast<std::size_t>(n) % ops.size()];
        bool bad = false;
        const std::int32_t r = op(bad);
        Tally& t = tallies[name];
        ++t.results[r];
        t.silent += bad ? 1 : 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CloseSpecComPort(h);

    // A connection per read, in this process and in a process of its own: the first read of
    // every connection goes out with the same SEQ and command, so a late answer of the one
    // before would match it but for Connect.
    const Tally inProcess = connectionPerRead(field, sim.com(), calls / 4, seed, false);
    const Tally perProcess = connectionPerRead(field, sim.com(), calls / 20, seed + 1, true);

    long silent = 0;
    std::printf("%ld calls at fault rate %.2f (seed %u), %.1f s\n", calls, faultRate, seed,
                seconds);
    for (const auto& [name, t] : tallies) {
        std::printf("  %-36s", name.c_str());
        for (const auto& [code, count] : t.results) {
            std::printf(" 0x%02X:%ld", code, count);
        }
        std::printf("  silent: %ld\n", t.silent);
        silent += t.silent;
    }
    for (const auto& [name, t] : {std::pair{"open, ReadCard_G2 (TID word), close", &inProcess},
                                  std::pair{"  the same, one process each", &perProcess}}) {
        std::printf("  %-36s", name);
        for (const auto& [code, count] : t->results) {
            std::printf(" 0x%02X:%ld", code, count);
        }
        std::printf("  stale: %ld\n", t->silent);
        silent += t->silent;
    }
    std::printf("  silent corruptions: %ld (goal 0)\n", silent);
    return silent == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    long calls = -1;
    double rate = 0.05;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--calls") == 0) {
            calls = std::stol(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--fault-rate") == 0) {
            rate = std::stod(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: bench_soak [--calls N] [--fault-rate P] [--seed S]\n");
            return 2;
        }
    }
    if (calls >= 0) {
        return run(calls, rate, seed);
    }
    const int a = run(10000, 0.05, 1);
    const int b = run(1000, 0.3, 2);
    return a != 0 ? a : b;
}
