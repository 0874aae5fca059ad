#include "config/frequency_selection.h"

namespace vq::config {

FrequencySelection selectFrequency(bool sameFrequency, int senderTag, int minIndex, int maxIndex) {
    if (sameFrequency) {
        if (senderTag == kMaxListTag) {
            return {maxIndex, maxIndex, false};
        }
        return {minIndex, minIndex, false};
    }
    if (minIndex > maxIndex) {
        if (senderTag == kMinListTag) {
            return {maxIndex, maxIndex, true};
        }
        return {minIndex, minIndex, true};
    }
    return {minIndex, maxIndex, false};
}

int maxIndexAfterSameFrequencyClick(bool tickedNow, int minIndex, int maxIndex) {
    return tickedNow ? minIndex : maxIndex;
}

} // namespace vq::config
