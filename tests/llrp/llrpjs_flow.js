// The client flow of llrpjs's README against `vq-uhf llrp`: connect, the connection event,
// capabilities, delete/reset/add/enable/start an ROSpec, the reports until every expected tag
// came, stop, close. Usage: node llrpjs_flow.js PORT EXPECTED_EPCS_FILE
// Prints "seen N of M tags" and exits 0 only when every expected EPC arrived and every
// response said M_Success.
"use strict";
const fs = require("fs");
const { LLRPClient, LLRPCore } = require("llrpjs");
const { LLRPNet } = require("llrpjs/dist/src/net/base");
const { LLRPProxyMessage } = require("llrpjs/dist/src/proxy/message");

// llrpjs 1.0.1 decodes one message per TCP read and leaves the rest in its buffer until the
// next read, so messages that arrive together (a response and the event after it, reports of
// one round) fall ever further behind. Its own decoding, run until the buffer holds no whole
// message, takes them all; nothing else of llrpjs is changed.
LLRPNet.prototype.onData = function (data) {
    this._scanner.addBuffer.call(this._scanner, data);
    for (let buf; (buf = this._scanner.getNext.call(this._scanner));) {
        const msg = new LLRPProxyMessage(buf).decode();
        this._ee.emit("message", msg);
        this._ee.emit(msg.getName(), msg);
    }
};

const port = Number(process.argv[2]);
const expected = new Set(fs.readFileSync(process.argv[3], "utf8").split(/\s+/).filter(Boolean)
    .map(e => e.toUpperCase()));
const reader = new LLRPClient({ host: "127.0.0.1", port });
const seen = new Set();
const tids = new Map(); // EPC -> the TID words an AccessSpec read
let onAllSeen = null;

const hex = v => String(v).toUpperCase().replace(/[^0-9A-F]/g, "");

reader.on("RO_ACCESS_REPORT", msg => {
    let list = msg.getTagReportData();
    if (!Array.isArray(list)) list = [list];
    for (const t of list) {
        const epc = hex(t.getEPCParameter().getEPC());
        seen.add(epc);
        const results = t.getAccessCommandOpSpecResult();
        for (const r of results ? (Array.isArray(results) ? results : [results]) : []) {
            if (r.getName() === "C1G2ReadOpSpecResult" && r.getResult() === "Success") tids.set(epc, r.getReadData());
        }
    }
    if (onAllSeen && [...expected].every(e => seen.has(e))) onAllSeen();
});
reader.on("error", e => { console.error("llrpjs error:", e.message || e); });

const check = (rsp, what) => {
    const status = rsp.getLLRPStatus().getStatusCode();
    if (status !== "M_Success") throw new Error(`${what}: ${status} ${rsp.getLLRPStatus().getErrorDescription()}`);
    console.log(`${what}: ${status}`);
};

// llrpjs's transact() takes the next message whatever it is, so while reports flow the
// response is awaited by its name instead.
const request = (m, name) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${name} within 10 s`)), 10000);
    reader.once(name, rsp => { clearTimeout(timer); resolve(rsp); });
    reader.send(m);
});

const ROSPEC = {
    ROSpecID: 123, Priority: 0, CurrentState: "Disabled",
    ROBoundarySpec: {
        ROSpecStartTrigger: { ROSpecStartTriggerType: "Null" },
        ROSpecStopTrigger: { ROSpecStopTriggerType: "Null", DurationTriggerValue: 0 },
    },
    AISpec: {
        AntennaIDs: [1],
        AISpecStopTrigger: { AISpecStopTriggerType: "Null", DurationTrigger: 0 },
        InventoryParameterSpec: { InventoryParameterSpecID: 1234, ProtocolID: "EPCGlobalClass1Gen2" },
    },
    ROReportSpec: {
        ROReportTrigger: "Upon_N_Tags_Or_End_Of_AISpec", N: 1,
        TagReportContentSelector: {
            EnableROSpecID: true, EnableSpecIndex: true, EnableInventoryParameterSpecID: true,
            EnableAntennaID: true, EnableChannelIndex: false, EnablePeakRSSI: false,
            EnableFirstSeenTimestamp: true, EnableLastSeenTimestamp: true, EnableTagSeenCount: true,
            EnableAccessSpecID: false,
        },
    },
};

const ACCESSSPEC = {
    AccessSpecID: 9, AntennaID: 0, ProtocolID: "EPCGlobalClass1Gen2", CurrentState: "Disabled", ROSpecID: 0,
    AccessSpecStopTrigger: { AccessSpecStopTrigger: "Null", OperationCountValue: 0 },
    AccessCommand: {
        C1G2TagSpec: { C1G2TargetTag: { MB: 1, Match: true, Pointer: 32, TagMask: "", TagData: "" } },
        C1G2Read: { OpSpecID: 1, AccessPassword: 0, MB: 2, WordPointer: 0, WordCount: 6 },
    },
};

(async () => {
    await reader.connect();
    const event = await reader.recv(7000);
    const status = event.getReaderEventNotificationData().getConnectionAttemptEvent()?.getStatus();
    if (status !== "Success") throw new Error(`connection event: ${status}`);
    console.log("connection: Success");
    check(await reader.transact(new LLRPCore.GET_READER_CAPABILITIES({ data: { RequestedData: "All" } })), "capabilities");
    check(await reader.transact(new LLRPCore.DELETE_ROSPEC({ data: { ROSpecID: 0 } })), "delete");
    check(await reader.transact(new LLRPCore.SET_READER_CONFIG({ data: { ResetToFactoryDefault: true } })), "reset");
    check(await reader.transact(new LLRPCore.ADD_ROSPEC({ data: { ROSpec: ROSPEC } })), "add");
    check(await reader.transact(new LLRPCore.ENABLE_ROSPEC({ data: { ROSpecID: 123 } })), "enable");
    // The TID of every tag with its report: an AccessSpec whose empty mask targets every tag.
    check(await reader.transact(new LLRPCore.ADD_ACCESSSPEC({ data: { AccessSpec: ACCESSSPEC } })), "add AccessSpec");
    check(await reader.transact(new LLRPCore.ENABLE_ACCESSSPEC({ data: { AccessSpecID: 9 } })), "enable AccessSpec");
    const allSeen = new Promise(resolve => { onAllSeen = resolve; });
    check(await request(new LLRPCore.START_ROSPEC({ data: { ROSpecID: 123 } }), "START_ROSPEC_RESPONSE"), "start");
    await Promise.race([allSeen, new Promise(r => setTimeout(r, 15000))]);
    check(await request(new LLRPCore.STOP_ROSPEC({ data: { ROSpecID: 123 } }), "STOP_ROSPEC_RESPONSE"), "stop");
    check(await request(new LLRPCore.CLOSE_CONNECTION(), "CLOSE_CONNECTION_RESPONSE"), "close");
    const missing = [...expected].filter(e => !seen.has(e));
    console.log(`seen ${expected.size - missing.length} of ${expected.size} tags`);
    const withoutTid = [...expected].filter(e => !tids.has(e));
    console.log(`TID read for ${expected.size - withoutTid.length} of ${expected.size} tags, e.g. ${[...tids.values()][0]}`);
    if (withoutTid.length) missing.push(...withoutTid.map(e => `${e} (no TID)`));
    if (missing.length) {
        console.log(`missing: ${missing.join(" ")}`);
        process.exit(1);
    }
    process.exit(0);
})().catch(e => { console.error("FAIL:", e.message || e); process.exit(1); });
