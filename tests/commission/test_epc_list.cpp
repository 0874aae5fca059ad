// The ERP's list of EPCs: what a line may be, what is skipped, and what refuses the whole list.
#include "commission/epc_list.h"

#include "protocol/hex.h"

#include <gtest/gtest.h>

using vq::commission::EpcList;
using vq::commission::parseEpcList;

namespace {

// Turns each EPC into hex text in list order, so that a failed comparison prints readable values
// and a change of order shows as well.
std::vector<std::string> hexes(const EpcList& list) {
    std::vector<std::string> out;
    for (const auto& epc : list.epcs) {
        out.push_back(vq::proto::toHex(epc));
    }
    return out;
}

TEST(EpcList, UrisAndHexInOrderCommentsAndBlankLinesSkipped) {
    const auto parsed = parseEpcList("# lot 42 from the ERP\r\n"
                                     "urn:epc:tag:sgtin-96:3.0614141.812345.6789\r\n"
                                     "\n"
                                     "  urn:epc:id:sgtin:0614141.812345.6790  \n"
                                     "3034257bf7194e40000003e8\n");
    // The message after << is evaluated only when the check fails. On success the variant holds no
    // string and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<EpcList>(parsed)) << std::get<std::string>(parsed);
    const auto& list = std::get<EpcList>(parsed);
    // The second byte shows the filter: 3 with partition 5 gives 0x74, while the identity URI
    // carries no filter, so 0 gives 0x14. Serial 6789 ends the first EPC as 1A85. The hex line was
    // given in lower case and comes back in upper case.
    EXPECT_EQ(hexes(list), (std::vector<std::string>{"3074257BF7194E4000001A85",
                                                     "3014257BF7194E4000001A86", // filter 0
                                                     "3034257BF7194E40000003E8"}));
    EXPECT_EQ(list.lines, (std::vector<std::size_t>{2, 4, 5}));
    EXPECT_EQ(list.hash.size(), 16u);
}

TEST(EpcList, TheHashTellsListsApart) {
    const auto a = std::get<EpcList>(parseEpcList("3034257BF7194E40000003E8\n"));
    const auto b = std::get<EpcList>(parseEpcList("3034257BF7194E40000003E9\n"));
    const auto again = std::get<EpcList>(parseEpcList("3034257BF7194E40000003E8\n"));
    EXPECT_NE(a.hash, b.hash);
    EXPECT_EQ(a.hash, again.hash);
}

TEST(EpcList, BadListsAreRefusedWithTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"3034257BF7194E40000003E8\nurn:epc:tag:sgtin-96:1.0614141.812345.6789\n"
         "\n3034257BF7194E40000003E8\n",
         "an EPC is given once only: 3034257BF7194E40000003E8 on lines 1 and 4"},
        {"urn:epc:id:sgtin:0614141.812345.6789\nurn:epc:tag:sgtin-96:0.0614141.812345.6789\n",
         "on lines 1 and 2"}, // the same EPC, once as identity and once as tag URI
        {"# nothing\n\n", "no EPC in it"},
        {"3034\nXYZ\n", "line 2: neither an EPC URI nor whole 16-bit words of hex"},
        {"303425\n", "line 1: neither an EPC URI nor whole 16-bit words of hex"},
        {"urn:epc:raw:96.x3034257BF7194E40000003E8\n", "line 1: neither a tag URI"},
        {"urn:epc:tag:sgtin-96:9.0614141.812345.1\n", "line 1: filter"},
    };
    for (const auto& [text, why] : cases) {
        const auto parsed = parseEpcList(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_NE(std::get<std::string>(parsed).find(why), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

} // namespace
