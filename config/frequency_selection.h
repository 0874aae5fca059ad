#pragma once

// Keeps the lowest channel at or below the highest one when the operator picks in either list.
namespace vq::config {

inline constexpr int kMinListTag = 0; // tag of the lowest-frequency list
inline constexpr int kMaxListTag = 1; // tag of the highest-frequency list

inline constexpr const char* kSelectionErrorTitle = "Error Information";
inline constexpr const char* kSelectionErrorText =
    "Min.Frequency is equal or lesser than Max.Frequency";

struct FrequencySelection {
    int minIndex;
    int maxIndex;
    bool showMessage; // the pair was corrected: tell the operator (after correcting it)
};

// Operator picked an item in the list with senderTag; min/max are the indices as they are now.
// With single frequency ticked the other list follows; otherwise a lowest index above the
// highest puts the changed list back level with the other one.
FrequencySelection selectFrequency(bool sameFrequency, int senderTag, int minIndex, int maxIndex);

// Index of the highest list after the single-frequency box was clicked.
int maxIndexAfterSameFrequencyClick(bool tickedNow, int minIndex, int maxIndex);

} // namespace vq::config
