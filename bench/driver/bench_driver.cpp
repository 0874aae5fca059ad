// Round trips through the driver and the simulator over a real pty (reader queries, inventories
// and tag operations), and the CPU both use while a port sits idle. Prints a table; asserts
// nothing.
#include "UHFReader_DLL_Head.h"
#include "protocol/frame.h"
#include "protocol/messages.h"
#include "sim_process.h"
#include "vq_uhf_ext.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vq::test::SimProcess;

constexpr double kLineBitsPerSecond = 57600.0;
constexpr double kByteSeconds = 10.0 / kLineBitsPerSecond; // 8N1

struct Session {
    std::unique_ptr<SimProcess> sim;
    std::int32_t handle = -1;
};

Session open(std::vector<std::string> args) {
    Session s;
    s.sim = std::make_unique<SimProcess>(std::move(args));
    std::uint8_t adr = 0xFF;
    if (OpenComPort(s.sim->com(), &adr, 5, &s.handle) != 0) {
        std::fprintf(stderr, "bench_driver: cannot open COM%d: %s\n", s.sim->com(),
                     VqUhf_LastErrorText());
        std::exit(1);
    }
    return s;
}

// Bytes on the line for one information request and its answer.
double infoWireBytes() {
    return 7 + 8 + 8;
}

// Bytes on the line for an inventory whose records are packed into as few frames as fit.
double inventoryWireBytes(const std::uint8_t* list, std::int32_t total) {
    std::vector<std::vector<std::uint8_t>> records;
    for (std::int32_t p = 0; p < total; p += 1 + list[p]) {
        records.emplace_back(list + p, list + p + 1 + list[p]);
    }
    double bytes = vq::proto::kRequestOverhead;
    for (const auto& payload : vq::proto::packInventoryRecords(records)) {
        bytes += static_cast<double>(vq::proto::kReplyOverhead + payload.size());
    }
    return bytes;
}

struct Row {
    std::string name;
    int calls = 0;
    int failures = 0;
    double meanMs = 0;
    double wireMs = 0; // 0: no line model
};

Row measure(const std::string& name, int calls, const std::function<bool()>& call,
            double wireBytes) {
    Row row{name, calls};
    call(); // warm up: first answers, page faults
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        if (!call()) {
            ++row.failures;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    row.meanMs = 1000.0 * seconds / calls;
    row.wireMs = wireBytes * kByteSeconds * 1000.0;
    return row;
}

std::function<bool()> infoCall(std::int32_t handle) {
    return [handle] {
        std::uint8_t adr = 0xFF, v[2], b;
        return GetReaderInformation(&adr, v, &b, &b, &b, &b, &b, &b, handle) == 0;
    };
}

std::function<bool()> inventoryCall(std::int32_t handle, std::vector<std::uint8_t>& list,
                                    std::int32_t& total) {
    return [handle, &list, &total] {
        std::uint8_t adr = 0xFF;
        std::int32_t count = 0;
        return Inventory_G2(&adr, list.data(), &total, &count, handle) == 0x01 && count == 50;
    };
}

double processCpuSeconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/<pid>/stat (fields 14 and 15).
double childCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void print(const Row& r, const char* goal) {
    std::printf("%-44s %6d %8d %10.4f %10.0f", r.name.c_str(), r.calls, r.failures, r.meanMs,
                1000.0 / r.meanMs);
    if (r.wireMs > 0) {
        std::printf(" %9.3f %7.3f", r.wireMs, r.meanMs / r.wireMs);
    } else {
        std::printf(" %9s %7s", "-", "-");
    }
    std::printf("  %s\n", goal);
}

// A scenario for the tag operations: one Gen2 tag with user memory, and count 6B tags with full
// memory.
std::string tagScenario(int iso6bTags) {
    std::string s = R"({"gen2": [{"epc": "300833B2DDD9014000000001", "user": ")" +
                    std::string(64, '0') + R"("}], "iso6b": [)";
    for (int i = 0; i < iso6bTags; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "E0040100%08X", i);
        s += std::string(i ? "," : "") + R"({"id": ")" + id + R"("})";
    }
    return s + "]}";
}

// Bytes on the line for a single-frame exchange with these DATA sizes.
double exchangeWireBytes(std::size_t requestData, std::size_t replyData) {
    return static_cast<double>(vq::proto::kRequestOverhead + requestData +
                               vq::proto::kReplyOverhead + replyData);
}

void tagOperationRows() {
    namespace proto = vq::proto;
    const auto file = std::filesystem::temp_directory_path() /
                      ("vq-bench-tags-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << tagScenario(100);
    Session s = open({"--scenario", file.string(), "--line-rate"});
    std::filesystem::remove(file);
    const std::int32_t h = s.handle;

    std::array<std::uint8_t, 12> epc{0x30, 0x08, 0x33, 0xB2, 0xDD, 0xD9, 0x01, 0x40, 0, 0, 0, 1};
    std::array<std::uint8_t, 4> pwd{};
    std::array<std::uint8_t, 4> words{0xBE, 0xEF, 0x01, 0x02};
    const proto::G2Target target{{epc.begin(), epc.end()}, 0, 0, 0};
    const double writeWire = exchangeWireBytes(
        proto::G2WriteRequest{3, 0, 0, target, {words.begin(), words.end()}}.encode().size(), 0);
    print(measure(
              "WriteCard_G2 of 2 words, 57600 bit/s line", 50,
              [&] {
                  std::uint8_t adr = 0xFF;
                  std::int32_t err = -1;
                  return WriteCard_G2(&adr, epc.data(), 3, 0, 4, words.data(), pwd.data(), 0, 0, 0,
                                      0, 12, &err, h) == 0;
              },
              writeWire),
          "ratio <= 1.10");
    const double lockWire =
        exchangeWireBytes(proto::G2LockRequest{4, 0, 0, target}.encode().size(), 0);
    print(measure(
              "SetCardProtect_G2, 57600 bit/s line", 50,
              [&] {
                  std::uint8_t adr = 0xFF;
                  std::int32_t err = -1;
                  return SetCardProtect_G2(&adr, epc.data(), 4, 0, pwd.data(), 0, 0, 0, 12, &err,
                                           h) == 0;
              },
              lockWire),
          "ratio <= 1.10");
    std::array<std::uint8_t, 8> id{0xE0, 0x04, 0x01, 0x00, 0, 0, 0, 0};
    std::array<std::uint8_t, 32> data{};
    const double readWire = exchangeWireBytes(proto::B6ReadRequest{{}, 8, 32}.encode().size(), 32);
    print(measure(
              "ReadCard_6B of 32 bytes, 57600 bit/s line", 50,
              [&] {
                  std::uint8_t adr = 0xFF;
                  std::int32_t err = -1;
                  return ReadCard_6B(&adr, id.data(), 8, 32, data.data(), &err, h) == 0;
              },
              readWire),
          "ratio <= 1.10");
    // Every tag matches; the answer is as many frames as its IDs need.
    std::vector<std::vector<std::uint8_t>> ids(100, std::vector<std::uint8_t>(8));
    double queryWire = static_cast<double>(vq::proto::kRequestOverhead +
                                           proto::B6ConditionRequest{}.encode().size());
    for (const auto& payload : proto::packInventoryRecords(ids)) {
        queryWire += static_cast<double>(vq::proto::kReplyOverhead + payload.size());
    }
    std::vector<std::uint8_t> idList(5001);
    print(measure(
              "inventory2_6B answering 100 tags, 57600 bit/s line", 20,
              [&] {
                  std::uint8_t adr = 0xFF;
                  std::uint8_t content[8] = {};
                  std::int32_t count = 0;
                  return inventory2_6B(&adr, 0, 0, 0, content, idList.data(), &count, h) == 0x15 &&
                         count == 100;
              },
              queryWire),
          "ratio <= 1.10");
    CloseSpecComPort(h);
}

} // namespace

int main() {
    std::printf("%-44s %6s %8s %10s %10s %9s %7s  %s\n", "case", "calls", "failed", "mean ms",
                "calls/s", "wire ms", "ratio", "goal");
    std::vector<std::uint8_t> list(5001);
    std::int32_t total = 0;
    {
        Session s = open({"--tags", "50", "--seed", "1"});
        print(measure("GetReaderInformation, pty speed", 5000, infoCall(s.handle), 0),
              "mean < 0.2 ms");
        print(measure("Inventory_G2 of 50 tags, pty speed", 1000,
                      inventoryCall(s.handle, list, total), 0),
              "-");
        CloseSpecComPort(s.handle);
    }
    {
        Session s = open({"--tags", "50", "--seed", "1", "--line-rate"});
        print(measure("GetReaderInformation, 57600 bit/s line", 100, infoCall(s.handle),
                      infoWireBytes()),
              "ratio <= 1.10");
        inventoryCall(s.handle, list, total)();
        const double wire = inventoryWireBytes(list.data(), total);
        print(measure("Inventory_G2 of 50 tags, 57600 bit/s line", 20,
                      inventoryCall(s.handle, list, total), wire),
              "ratio <= 1.10");
        CloseSpecComPort(s.handle);
    }
    tagOperationRows();
    {
        Session s = open({});
        const double selfBefore = processCpuSeconds();
        const double simBefore = childCpuSeconds(s.sim->pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double selfCpu = processCpuSeconds() - selfBefore;
        const double simCpu = childCpuSeconds(s.sim->pid()) - simBefore;
        std::printf("\nidle 2 s with a port open: CPU of this process %.3f s, of the simulator "
                    "%.3f s (goal: ~0)\n",
                    selfCpu, simCpu);
        CloseSpecComPort(s.handle);
    }
    return 0;
}
