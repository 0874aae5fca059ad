#include "iso6b/enabling.h"

namespace vq::iso6b {

PageEnabling pageEnabling(const PageConditions& c) {
    const bool P = c.portReady;
    const bool Q = c.querying;
    const bool R = c.reading;
    const bool W = c.writing;
    const bool I = c.idChosen;
    PageEnabling e;
    e.queryButton = P && !R && !W;
    e.intervalList = P && !Q && !R && !W;
    e.queryCaption = c.byOne ? "Query by one" : "Query by Condition";
    e.conditionGroup = P && !Q && c.byCondition && !R && !W;
    e.byteGroup = P && !Q && I;
    e.readButton = P && !Q && I && !W;
    e.writeButton = P && !Q && I && !R;
    e.byteFields = P && !Q && I && !R && !W;
    return e;
}

} // namespace vq::iso6b
