#include "mqtt/ha_discovery.h"

#include <gtest/gtest.h>

using namespace vq::mqtt;

namespace {

HaDevice com3() {
    return HaDevice{"homeassistant",       "vq-uhf/COM3/status", "vq-uhf/COM3/events",
                    "vq-uhf/COM3/present", "UHF reader COM3",    "UHF RFID reader at /dev/ttyUSB0",
                    "vq-uhf 1.2.3"};
}

} // namespace

TEST(HaDiscovery, SensorAndTriggersOfOneReaderExactly) {
    const auto messages = haDiscoveryMessages(com3());
    ASSERT_EQ(messages.size(), 3u);
    const std::string device =
        R"({"identifiers":["vq-uhf_vq-uhf_COM3"],"name":"UHF reader COM3","manufacturer":"vq-uhf",)"
        R"("model":"UHF RFID reader at /dev/ttyUSB0","sw_version":"vq-uhf 1.2.3"})";
    EXPECT_EQ(messages[0].topic, "homeassistant/sensor/vq-uhf_COM3/tags_present/config");
    EXPECT_EQ(messages[0].payload,
              R"({"name":"Tags present","unique_id":"vq-uhf_vq-uhf_COM3_tags_present",)"
              R"("state_topic":"vq-uhf/COM3/present","state_class":"measurement",)"
              R"("unit_of_measurement":"tags","icon":"mdi:tag-multiple",)"
              R"("availability_topic":"vq-uhf/COM3/status","payload_available":"online",)"
              R"("payload_not_available":"offline","qos":1,"device":)" +
                  device + "}");
    for (const auto& [index, event] : {std::pair{1, "arrived"}, std::pair{2, "departed"}}) {
        EXPECT_EQ(messages[index].topic, "homeassistant/device_automation/vq-uhf_COM3/tag_" +
                                             std::string(event) + "/config");
        EXPECT_EQ(messages[index].payload,
                  R"({"automation_type":"trigger","topic":"vq-uhf/COM3/events",)"
                  R"("value_template":"{{ value_json.event }}","payload":")" +
                      std::string(event) + R"(","type":"tag_)" + event +
                      R"(","subtype":"any_tag","qos":1,"device":)" + device + "}");
    }
}

TEST(HaDiscovery, TextFromTheOperatorIsEscapedInTheJson) {
    HaDevice d = com3();
    d.name = "dock \"A\"\\1";
    d.eventsTopic = "a\"b/events";
    const auto messages = haDiscoveryMessages(d);
    EXPECT_NE(messages[0].payload.find(R"("name":"dock \"A\"\\1")"), std::string::npos);
    EXPECT_NE(messages[1].payload.find(R"("topic":"a\"b/events")"), std::string::npos);
}

TEST(HaDiscovery, NodeIdsAndPresentTopics) {
    const std::pair<const char*, const char*> nodes[] = {
        {"vq-uhf/COM3/status", "vq-uhf_COM3"},
        {"status", "status"},
        {"plant 1/dock.2/status", "plant_1_dock_2"},
        {"a/b", "a_b"},
    };
    for (const auto& [status, node] : nodes)
        EXPECT_EQ(haNodeId(status), node) << status;
    EXPECT_EQ(presentTopicFor("vq-uhf/COM3/reads"), "vq-uhf/COM3/present");
    EXPECT_EQ(presentTopicFor("reads"), "present");
    EXPECT_EQ(presentTopicFor("dock/a"), "dock/a/present");
}

TEST(HaDiscovery, PrefixesAreCheckedLikeTopics) {
    EXPECT_FALSE(haPrefixError("homeassistant"));
    EXPECT_FALSE(haPrefixError("site1/ha"));
    for (const char* bad : {"", "home/#", "+", "/ha", "ha/", "a//b"}) {
        const auto e = haPrefixError(bad);
        ASSERT_TRUE(e) << bad;
        EXPECT_NE(e->find("discovery prefix"), std::string::npos) << *e;
    }
}
