#include "reads/tag_list_csv.h"

#include "reads/csv_sink.h"
#include "reads/iso_time.h"

namespace vq::reads {

std::string tagListCsv(std::span<const ListedTag> tags) {
    std::string out = kTagListCsvHeader;
    for (const ListedTag& tag : tags) {
        out += csvField(tag.epc);
        out += ',';
        out += std::to_string(tag.reads);
        out += ',';
        out += isoUtc(tag.firstSeen);
        out += ',';
        out += isoUtc(tag.lastSeen);
        out += ',';
        out += csvField(tag.uri);
        out += '\n';
    }
    return out;
}

} // namespace vq::reads
