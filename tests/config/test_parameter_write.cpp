#include "config/parameter_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::config {
namespace {

std::string fakeText(std::uint8_t code) {
    return "text" + std::to_string(code);
}

TEST(ParameterWrite, DefaultSet) {
    const ParameterSet p = defaultParameters();
    EXPECT_EQ(p.address, 0x00);
    EXPECT_EQ(p.power, 13);
    EXPECT_EQ(p.maxFreqByte, 0x3E);
    EXPECT_EQ(p.minFreqByte, 0x00);
    EXPECT_EQ(p.baudCode, 5);
    EXPECT_EQ(p.scanTime, 30);
    EXPECT_EQ(baudIndexFromCode(p.baudCode), kDefaultBaudIndex);
}

TEST(ParameterWrite, BaudIndexAndCodeBothWays) {
    const struct { int index, code; } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}};
    for (const auto& r : rows) {
        EXPECT_EQ(baudCodeFromIndex(r.index), r.code);
        EXPECT_EQ(baudIndexFromCode(r.code), r.index);
    }
    // Codes without an item of their own, as an open attempt may leave them.
    EXPECT_EQ(baudIndexFromCode(3), 3);
    EXPECT_EQ(baudIndexFromCode(4), 2);
    // No selection sends a code the reader refuses rather than some other rate.
    for (const int outside : {-1, 5}) {
        EXPECT_FALSE(proto::baudRateOfCode(baudCodeFromIndex(outside))) << outside;
    }
}

TEST(ParameterWrite, BaudItemsNameTheRateOfTheirCode) {
    const std::vector<std::string> items = baudListItems();
    EXPECT_EQ(items, (std::vector<std::string>{"9600bps", "19200bps", "38400bps", "57600bps",
                                               "115200bps"}));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto rate = proto::baudRateOfCode(baudCodeFromIndex(static_cast<int>(i)));
        ASSERT_TRUE(rate) << i;
        EXPECT_EQ(items[i], baudItemText(*rate));
    }
}

TEST(ParameterWrite, ValuesFromControls) {
    // US band channels 4..40, power 10, 115200 bit/s, scan-time item 7 (10 x 100 ms).
    const ParameterSet p = parametersFromControls(0x0A, 10, 2, 4, 40, 4, 7);
    EXPECT_EQ(p.address, 0x0A);
    EXPECT_EQ(p.power, 10);
    EXPECT_EQ(p.minFreqByte, 0x84);
    EXPECT_EQ(p.maxFreqByte, 0x28);
    EXPECT_EQ(p.baudCode, 6);
    EXPECT_EQ(p.scanTime, 10);
}

TEST(ParameterWrite, FullSuccessSummary) {
    for (const auto& [kind, verb] : {std::pair{WriteKind::Set, std::string(" Write ")},
                                     std::pair{WriteKind::Default, std::string(" Recovery ")}}) {
        WriteReport report(kind, fakeText);
        for (WriteStep s : {WriteStep::Address, WriteStep::Power, WriteStep::Frequency,
                            WriteStep::BaudRate, WriteStep::ScanTime}) {
            report.record(s, 0);
        }
        EXPECT_EQ(report.summary(), verb + "Address Successfully,Power Success,Frequency Success,"
                                           "Baud Rate Success,InventoryScanTime Success");
        EXPECT_EQ(report.details(), "");
    }
}

TEST(ParameterWrite, AllFailing) {
    WriteReport report(WriteKind::Set, fakeText);
    report.record(WriteStep::Address, 0x30);
    report.record(WriteStep::Power, 0x30);
    report.record(WriteStep::Frequency, 0x35);
    report.record(WriteStep::BaudRate, 0xFE);
    report.record(WriteStep::ScanTime, 1);
    EXPECT_EQ(report.summary(), " Write Address Fail,Power Fail,Frequency Fail,Baud Rate Fail,"
                                "InventoryScanTime Fail");
    EXPECT_EQ(report.details(), " Write Address Fail Command Response=0x30(text48)"
                                "\r\n Write Power Fail Command Response=0x30(text48)"
                                "\r\n Write Frequency Fail Command Response=0x35(text53)"
                                "\r\n Write Baud Rate Fail Command Response=0xFE(text254)"
                                "\r\n Write InventoryScanTime Fail Command Response=0x01(text1)");
}

TEST(ParameterWrite, MixedResults) {
    // 19 on the address is a failure for the texts although the new address is in use.
    WriteReport report(WriteKind::Default, fakeText);
    report.record(WriteStep::Address, 19);
    report.record(WriteStep::Power, 238);
    report.record(WriteStep::Frequency, 0);
    report.record(WriteStep::BaudRate, 238);
    report.record(WriteStep::ScanTime, 0);
    EXPECT_EQ(report.summary(), " Recovery Address Fail,Power Response Command Error,"
                                "Frequency Success,Baud Rate Response Command Error,"
                                "InventoryScanTime Success");
    EXPECT_EQ(report.details(), " Recovery Address Fail Command Response=0x13(text19)");

    WriteReport addressOk(WriteKind::Set, fakeText);
    addressOk.record(WriteStep::Address, 0);
    addressOk.record(WriteStep::Power, 238);
    EXPECT_EQ(addressOk.details(), "");
    addressOk.record(WriteStep::Frequency, 5);
    EXPECT_EQ(addressOk.details(), "\r\n Write Frequency Fail Command Response=0x05(text5)");

    WriteReport addressEe(WriteKind::Set, fakeText);
    addressEe.record(WriteStep::Address, 238);
    EXPECT_EQ(addressEe.summary(), " Write Address Response Command Error");
    EXPECT_EQ(addressEe.details(), "");
}

TEST(ParameterWrite, NewAddressTakesEffectOnZeroAndNineteen) {
    EXPECT_TRUE(addressTakesEffect(0));
    EXPECT_TRUE(addressTakesEffect(19));
    EXPECT_FALSE(addressTakesEffect(238));
    EXPECT_FALSE(addressTakesEffect(0x30));
}

} // namespace
} // namespace vq::config
