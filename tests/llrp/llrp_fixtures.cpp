/*
 * Turns short descriptions into what the LLRP tests feed a reader: roSpec nests a ROSpecShape into
 * a full ROSpec parameter, and epc96 makes tag IDs that differ in their last byte.
 */
#include "llrp_fixtures.h"

namespace vq::llrp::test {

std::vector<std::uint8_t> epc96(std::uint8_t last) {
    std::vector<std::uint8_t> e(12, 0);
    e[0] = 0xE2;
    e[11] = last;
    return e;
}

Param roSpec(const ROSpecShape& s) {
    Param start(par::ROSpecStartTrigger, {s.start});
    // The period is sent with a periodic start; for other start triggers periodMs is ignored.
    if (s.start == val::StartPeriodic) {
        start.add(Param(par::PeriodicTriggerValue, {0, s.periodMs}));
    }
    Param aiStop(par::AISpecStopTrigger, {s.aiStop, s.aiDurationMs});
    if (!s.observation.empty()) {
        std::vector<Value> f(s.observation.begin(), s.observation.end());
        aiStop.add(Param(par::TagObservationTrigger, std::move(f)));
    }
    Param ai(par::AISpec, {Value::list(s.antennas)},
             {aiStop, Param(par::InventoryParameterSpec, {7, val::ProtocolC1G2})});
    Param ro(par::ROSpec, {s.id, 0, val::Disabled},
             {Param(par::ROBoundarySpec, {},
                    {start, Param(par::ROSpecStopTrigger, {s.stop, s.durationMs})}),
              ai});
    // Without a reportTrigger the ROSpec carries no ROReportSpec, and n and selector go unused.
    if (s.reportTrigger) {
        std::vector<Value> sel(s.selector.begin(), s.selector.end());
        ro.add(Param(par::ROReportSpec, {*s.reportTrigger, s.n},
                     {Param(par::TagReportContentSelector, std::move(sel))}));
    }
    return ro;
}

} // namespace vq::llrp::test
