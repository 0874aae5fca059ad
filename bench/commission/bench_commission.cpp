// vq-uhf commission against the simulator's conveyor at the pace of a real 57600 bit/s line,
// without and with --lock: the time each tag takes, from the inventory round that finds it to
// its "done" line on disk, against the sum of the wire times of the operations it needs (the
// frames of each request and its answer, 10 bit times a byte). Tags per minute follow from it.
// The conveyor's own pace (each tag in the field for the dwell time) bounds the wall clock and
// is printed apart. Beside each row, the same calls made back to back through the driver with
// nothing around them (no journal, no decisions) show what the line and the machine add by
// themselves at the time. Prints figures; asserts nothing.
//   bench_commission [TAGS]   (default 30 per row)
#include "cli_process.h"
#include "sim_process.h"

#include "driver/UHFReader_DLL_Head.h"
#include "protocol/frame.h"
#include "protocol/gen2_memory.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace proto = vq::proto;
namespace fs = std::filesystem;

constexpr double kByteMs = 10.0 * 1000.0 / 57600.0; // 8N1
constexpr int kDwellMs = 400;
constexpr std::size_t kEpcBytes = 12; // the factory EPC and an SGTIN-96
constexpr std::size_t kTidBytes = 12;

double exchange(std::size_t requestData, std::size_t replyData) {
    return static_cast<double>(proto::kRequestOverhead + requestData + proto::kReplyOverhead +
                               replyData);
}

double readBytes(std::uint8_t bank, std::uint8_t words) {
    const proto::G2Target target{std::vector<std::uint8_t>(kEpcBytes, 0x30), 0, 0, 0};
    return exchange(proto::G2WordsRequest{bank, 0, words, 0, target}.encode().size(), 2u * words);
}

// The bytes on the line for one tag: the inventory round that finds it alone, its TID, the
// write of its EPC, the EPC and the TID read back; with the lock, the access password written,
// three locks, the password refused without it and read back with it.
double wireBytesPerTag(bool lock) {
    const proto::G2Target target{std::vector<std::uint8_t>(kEpcBytes, 0x30), 0, 0, 0};
    const auto found =
        proto::packInventoryRecords({proto::epcRecord(std::vector<std::uint8_t>(kEpcBytes, 0xE2))});
    double bytes = exchange(0, found.front().size());
    bytes += readBytes(proto::bank::Tid, kTidBytes / 2);
    bytes += exchange(proto::G2WriteRequest{proto::bank::Epc, proto::kEpcFirstWord, 0, target,
                                            std::vector<std::uint8_t>(kEpcBytes)}
                          .encode()
                          .size(),
                      0);
    bytes += readBytes(proto::bank::Epc, 1 + kEpcBytes / 2);
    bytes += readBytes(proto::bank::Tid, kTidBytes / 2);
    if (lock) {
        bytes += exchange(
            proto::G2WriteRequest{proto::bank::Reserved, 2, 0, target, std::vector<std::uint8_t>(4)}
                .encode()
                .size(),
            0);
        bytes += 3 * exchange(proto::G2LockRequest{0, 2, 1, target}.encode().size(), 0);
        bytes += readBytes(proto::bank::Reserved, 2) - 4; // refused: no data in the answer
        bytes += readBytes(proto::bank::Reserved, 4);
    }
    return bytes;
}

// The calls one tag needs, made back to back on one tag of a scenario; the mean ms of a round.
double bareCallsMs(bool lock, int rounds) {
    const fs::path scenario =
        fs::temp_directory_path() / ("vq-bench-commission-" + std::to_string(::getpid()) + ".json");
    std::ofstream(scenario) << R"({"gen2": [{"epc": "3034257BF7194E40000003E8",)"
                            << R"( "tid": "E2806894200091A2168ECA38"}]})";
    vq::test::SimProcess sim({"--scenario", scenario.string(), "--line-rate"});
    fs::remove(scenario);
    std::uint8_t address = 0xFF;
    std::int32_t handle = -1;
    if (OpenComPort(sim.com(), &address, proto::kShippedBaudCode, &handle) != 0) {
        return 0;
    }
    std::vector<std::uint8_t> epc = *proto::parseHex("3034257BF7194E40000003E8");
    std::vector<std::uint8_t> list(proto::kInventoryListSize), data(240);
    std::uint8_t zero[4] = {}, password[4] = {0x12, 0x34, 0xAB, 0xCD};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::int32_t total = 0, count = 0, error = -1;
        Inventory_G2(&address, list.data(), &total, &count, handle);
        ReadCard_G2(&address, epc.data(), 2, 0, 6, zero, 0, 0, 0, data.data(), 12, &error, handle);
        WriteCard_G2(&address, epc.data(), 1, 2, 12, epc.data(), zero, 0, 0, 0, 0, 12, &error,
                     handle);
        ReadCard_G2(&address, epc.data(), 1, 1, 7, zero, 0, 0, 0, data.data(), 12, &error, handle);
        ReadCard_G2(&address, epc.data(), 2, 0, 6, zero, 0, 0, 0, data.data(), 12, &error, handle);
        if (lock) {
            WriteCard_G2(&address, epc.data(), 0, 2, 4, password, zero, 0, 0, 0, 0, 12, &error,
                         handle);
            for (const std::uint8_t area : {1, 0, 2}) {
                SetCardProtect_G2(&address, epc.data(), area, 2, password, 0, 0, 0, 12, &error,
                                  handle);
            }
            ReadCard_G2(&address, epc.data(), 0, 2, 2, zero, 0, 0, 0, data.data(), 12, &error,
                        handle);
            ReadCard_G2(&address, epc.data(), 0, 0, 4, password, 0, 0, 0, data.data(), 12, &error,
                        handle);
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    CloseSpecComPort(handle);
    return ms / rounds;
}

struct Row {
    std::size_t tags = 0;
    double meanMs = 0, medianMs = 0, minMs = 0, maxMs = 0;
    double wallSeconds = 0;
};

Row measure(int tags, bool lock) {
    const fs::path dir =
        fs::temp_directory_path() / ("vq-bench-commission-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "password") << "1234ABCD\n";
    vq::test::SimProcess sim({"--conveyor", std::to_string(tags), "--dwell",
                              std::to_string(kDwellMs), "--gap", "0", "--line-rate"});
    std::vector<std::string> args{"commission",
                                  "--port",
                                  std::to_string(sim.com()),
                                  "--tag-uri",
                                  "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}",
                                  "--serial-start",
                                  "1",
                                  "--count",
                                  std::to_string(tags),
                                  "--journal",
                                  (dir / "journal.jsonl").string(),
                                  "--wait",
                                  "2",
                                  "--ledger",
                                  (dir / "ledger.jsonl").string(),
                                  "--format",
                                  "jsonl"};
    if (lock) {
        args.insert(args.end(), {"--lock", "--access-password-file", (dir / "password").string()});
    }
    const auto start = std::chrono::steady_clock::now();
    const vq::test::CliRun run = vq::test::runCli(VQ_CLI_EXECUTABLE, args);
    Row row;
    row.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.exitStatus != 0) {
        std::fprintf(stderr, "bench_commission: the run failed (%d): %s\n", run.exitStatus,
                     run.err.c_str());
    }
    std::vector<double> ms;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("\"ms\":");
        if (at != std::string::npos) {
            ms.push_back(std::strtod(line.c_str() + at + 5, nullptr));
        }
    }
    fs::remove_all(dir);
    if (ms.empty()) {
        return row;
    }
    std::sort(ms.begin(), ms.end());
    row.tags = ms.size();
    for (const double m : ms) {
        row.meanMs += m / static_cast<double>(ms.size());
    }
    row.medianMs = ms[ms.size() / 2];
    row.minMs = ms.front();
    row.maxMs = ms.back();
    return row;
}

} // namespace

int main(int argc, char** argv) {
    const int tags = argc > 1 ? std::atoi(argv[1]) : 30;
    if (tags < 1) {
        std::fprintf(stderr, "usage: bench_commission [TAGS]\n");
        return 2;
    }
    std::printf("vq-uhf commission, 57600 bit/s line (vq-uhf-sim --line-rate), conveyor of %d tags,"
                " %d ms each\n",
                tags, kDwellMs);
    std::printf("%-10s %5s %9s %9s %13s %9s %7s %12s %12s  %s\n", "run", "tags", "mean ms",
                "median", "min-max ms", "wire ms", "ratio", "tags/min", "wire limit", "goal");
    for (const bool lock : {false, true}) {
        const Row r = measure(tags, lock);
        const double wireMs = wireBytesPerTag(lock) * kByteMs;
        char range[32];
        std::snprintf(range, sizeof range, "%.1f-%.1f", r.minMs, r.maxMs);
        std::printf("%-10s %5zu %9.1f %9.1f %13s %9.1f %7.3f %12.0f %12.0f  ratio <= 1.20\n",
                    lock ? "--lock" : "plain", r.tags, r.meanMs, r.medianMs, range, wireMs,
                    r.meanMs / wireMs, 60000.0 / r.meanMs, 60000.0 / wireMs);
        const double bare = bareCallsMs(lock, tags);
        std::printf("%-10s the same calls back to back, bare driver: %.1f ms, ratio %.3f\n", "",
                    bare, bare / wireMs);
        std::printf("%-10s wall clock %.1f s for %zu tags: %.0f tags/min, bound by the conveyor's "
                    "%d ms a tag\n",
                    "", r.wallSeconds, r.tags, 60.0 * static_cast<double>(r.tags) / r.wallSeconds,
                    kDwellMs);
    }
    return 0;
}
