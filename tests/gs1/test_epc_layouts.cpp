// The coding tables hold together: for every scheme and every partition row, the fields fill
// exactly the scheme's bits, each row splits the same digits between company prefix and
// reference, and every number field has the bits for its digits. A wrong width here would shift
// every field after it, for one row only, which the examples alone would not all reach.
#include "gs1/schemes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vq::gs1;

namespace {

constexpr Scheme kSchemes[] = {Scheme::Sgtin96, Scheme::Sgtin198, Scheme::Sscc96,  Scheme::Sgln96,
                               Scheme::Sgln195, Scheme::Grai96,   Scheme::Grai170, Scheme::Giai96,
                               Scheme::Giai202, Scheme::Gid96,    Scheme::Gdti96,  Scheme::Gdti174,
                               Scheme::Gsrn96,  Scheme::Gsrnp96,  Scheme::Sgcn96,  Scheme::Cpi96,
                               Scheme::AdiVar,  Scheme::Usdod96};

bool isPartition(Coding c) {
    return c == Coding::Partition || c == Coding::PartitionUnpadded || c == Coding::PartitionString;
}

// The bits of the layout's fields with partition row `row`, at their longest.
unsigned fieldBits(const Layout& layout, std::size_t row) {
    unsigned bits = 8;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        const Segment& s = layout.segments[i];
        if (isPartition(s.coding)) {
            const PartitionRow& r = (*s.table)[row];
            bits += 3 + r.companyBits + r.referenceBits;
        } else if (s.coding == Coding::SixBitString) {
            bits += (s.maxChars + 1u) * 6u; // at its longest, with the end marker
        } else {
            bits += s.bits;
        }
    }
    return bits;
}

const PartitionTable* partitionTable(const Layout& layout) {
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        if (isPartition(layout.segments[i].coding)) {
            return layout.segments[i].table;
        }
    }
    return nullptr;
}

TEST(Gs1Layouts, FieldsFillTheSchemeForEveryPartition) {
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layoutForHeader(layout->header), layout) << layout->tagName;
        const PartitionTable* table = partitionTable(*layout);
        const std::size_t rows = table != nullptr ? table->size() : 1;
        for (std::size_t row = 0; row < rows; ++row) {
            EXPECT_EQ(fieldBits(*layout, row), layout->bits) << layout->tagName << " row " << row;
        }
    }
}

TEST(Gs1Layouts, PartitionRowsShareOutTheSameDigits) {
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        const PartitionTable* table = partitionTable(*layout);
        if (table == nullptr) {
            continue;
        }
        const bool string =
            std::any_of(layout->segments.begin(), layout->segments.begin() + layout->segmentCount,
                        [](const Segment& s) { return s.coding == Coding::PartitionString; });
        for (std::size_t p = 0; p < table->size(); ++p) {
            const PartitionRow& r = (*table)[p];
            EXPECT_EQ(r.companyDigits, 12 - p) << layout->tagName << " row " << p;
            EXPECT_EQ(r.companyDigits + r.referenceDigits,
                      (*table)[0].companyDigits + (*table)[0].referenceDigits)
                << layout->tagName << " row " << p;
            // Enough bits for the largest company prefix of its digits.
            EXPECT_GE(std::pow(2.0, r.companyBits), std::pow(10.0, r.companyDigits))
                << layout->tagName << " row " << p;
            if (string) {
                // Room for every character of the reference.
                EXPECT_GE(r.referenceBits, 7u * r.referenceDigits) << layout->tagName;
            }
        }
    }
}

TEST(Gs1Layouts, EveryFieldHasAName) {
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        std::size_t fields = 0;
        for (std::size_t i = 0; i < layout->segmentCount; ++i) {
            const Coding c = layout->segments[i].coding;
            fields += isPartition(c) ? 2 : c == Coding::Filter || c == Coding::Reserved ? 0 : 1;
        }
        EXPECT_LE(fields, layout->fieldNames.size()) << layout->tagName;
        for (std::size_t i = 0; i < layout->fieldNames.size(); ++i) {
            EXPECT_EQ(layout->fieldNames[i].empty(), i >= fields) << layout->tagName << " " << i;
        }
    }
}

TEST(Gs1Layouts, NoOtherHeaderIsTaken) {
    int known = 0;
    for (int header = 0; header < 256; ++header) {
        known += layoutForHeader(static_cast<std::uint8_t>(header)) != nullptr;
    }
    EXPECT_EQ(known, static_cast<int>(std::size(kSchemes)));
    EXPECT_EQ(layoutOf(Scheme::Raw), nullptr);
}

} // namespace
