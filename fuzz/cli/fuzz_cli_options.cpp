// Arbitrary command lines through vq-uhf's option and value parsing, and arbitrary text as a
// broker URL and as an MQTT topic, without a reader. The first byte picks what the rest is:
// the words of a command line (split at NUL bytes), a URL, or a topic.
// Checks: the parser gives options or one message, never throws; a message is one line with no
// control byte (outside values are quoted escaped); options that take MQTT settings carry a URL
// and a topic a broker can take; a URL accepted names a host of at most 253 characters and reads
// back the same from its endpoint text; a topic accepted is valid UTF-8 without controls,
// wildcards or surrogates, no longer than a PUBLISH carries, and so is its status topic.
#include "options.h"

#include "mqtt/broker_url.h"
#include "mqtt/topics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

bool hasControl(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

// The words vq-uhf knows, read from its help texts: the commands, every option, and the
// values the options list. A word of the input that is one byte 0x01 followed by n stands for
// the n-th of them, so that the fuzzer reaches the commands' own checks soon.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words = [] {
        std::string help = vq::cli::generalHelp();
        for (int command = 0; command < 64; ++command) {
            help += vq::cli::commandHelp(static_cast<vq::cli::Command>(command));
        }
        std::set<std::string> found;
        for (std::size_t at = 0; at < help.size();) {
            const auto isWordChar = [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
                       c == '/' || c == '.';
            };
            if (!isWordChar(help[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < help.size() && isWordChar(help[end])) {
                ++end;
            }
            found.insert(help.substr(at, end - at));
            at = end;
        }
        for (const char* value : {"--mqtt=mqtt://u@[::1]:1883", "mqtts://h", "", "0x10", "FF",
                                  "E0040100A1B2C3D4", "300833B2DDD9014000000001", "12345678"}) {
            found.insert(value);
        }
        return std::vector<std::string>(found.begin(), found.end());
    }();
    return words;
}

void checkCommandLine(std::string_view input) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= input.size() && words.size() < 64;) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        std::string word(input.substr(at, end - at));
        if (word.size() == 2 && word[0] == '\x01') {
            word = vocabulary()[static_cast<unsigned char>(word[1]) % vocabulary().size()];
        }
        words.push_back(std::move(word));
        at = end + 1;
    }
    const auto parsed = vq::cli::parseCommandLine(words);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        require(!message->empty());
        require(!hasControl(*message));
        return;
    }
    const auto& o = std::get<vq::cli::Options>(parsed);
    require(o.commandGiven || o.help);
    if (o.publisher) {
        require(vq::mqtt::parseBrokerUrl(o.mqtt.url).ok);
        require(o.publisher->readsTopic.empty() || !vq::mqtt::topicError(o.publisher->readsTopic));
    }
}

void checkUrl(std::string_view text) {
    const auto r = vq::mqtt::parseBrokerUrl(text);
    if (!r.ok) {
        require(!r.error.empty() && !hasControl(r.error));
        return;
    }
    const auto& url = r.url;
    require(!url.host.empty() && url.port >= 1);
    const bool v6 = url.host.find(':') != std::string::npos;
    require(v6 || url.host.size() <= 253);
    require(url.host.find('%') == std::string::npos); // zones are refused
    const auto again =
        vq::mqtt::parseBrokerUrl((url.tls ? "mqtts://" : "mqtt://") + vq::mqtt::endpointText(url));
    require(again.ok && again.url.host == url.host && again.url.port == url.port);
}

void checkTopic(std::string_view topic) {
    const auto error = vq::mqtt::topicError(topic);
    if (error) {
        require(!error->empty() && !hasControl(*error) && error->size() < 1024);
        return;
    }
    require(!topic.empty() && topic.size() <= vq::mqtt::kMaxTopicBytes);
    require(topic.find_first_of("+#") == std::string_view::npos && !hasControl(topic));
    // Valid UTF-8 without surrogates: what a broker takes.
    for (std::size_t i = 0; i < topic.size();) {
        const auto b = static_cast<unsigned char>(topic[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        require(b < 0x80 || (b >= 0xC2 && b <= 0xF4));
        require(i + n <= topic.size());
        for (std::size_t k = 1; k < n; ++k) {
            require((static_cast<unsigned char>(topic[i + k]) & 0xC0) == 0x80);
        }
        require(!(b == 0xED && static_cast<unsigned char>(topic[i + 1]) >= 0xA0));
        i += n;
    }
    require(!vq::mqtt::topicError(vq::mqtt::statusTopicFor(topic)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        checkCommandLine(rest);
        break;
    case 1:
        checkUrl(rest);
        break;
    default:
        checkTopic(rest);
        break;
    }
    return 0;
}
