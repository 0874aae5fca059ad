// Connects a publisher and stays connected until killed: the test of the broker's will
// (the "offline" status when a publisher dies without saying goodbye) kills it.
#include "mqtt/publisher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT READS-TOPIC\n", argv[0]);
        return 2;
    }
    vq::mqtt::PublisherOptions options;
    options.broker.host = "127.0.0.1";
    options.broker.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    options.readsTopic = argv[2];
    vq::mqtt::Publisher publisher(options);
    while (!publisher.connected())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    publisher.publish("{\"epc\":\"3000\"}");
    std::printf("connected\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
