#pragma once

#include <string>

// The enabling rule of the 18000-6B page, over the conditions it reads.
namespace vq::iso6b {

struct PageConditions {
    bool portReady = false;   // P: a reader port is open and listed
    bool querying = false;    // Q: the query toggle is down
    bool reading = false;     // R: the byte "Read" toggle is down
    bool writing = false;     // W: the byte "Write" toggle is down
    bool byCondition = false; // C: "Query by Condition" is ticked
    bool idChosen = false;    // I: the ID drop-down shows an ID
    bool byOne = true;        // "Query by one" is ticked (caption of the query toggle)
};

struct PageEnabling {
    bool queryButton;  // the query toggle
    bool intervalList; // the query interval list
    std::string queryCaption;
    bool conditionGroup; // "Query Tags by Condition" and every control in it
    bool byteGroup;      // the byte access group, its memo and "Clear"
    bool readButton;     // byte "Read"
    bool writeButton;    // byte "Write"
    bool byteFields;     // ID list, address, length, data, protect and check, their labels
};

PageEnabling pageEnabling(const PageConditions& c);

} // namespace vq::iso6b
