/*
 * Extensions of libvq-uhfusbr beyond the reader operations of UHFReader_DLL_Head.h.
 */
#ifndef VQ_UHF_EXT_H
#define VQ_UHF_EXT_H

#include "UHFReader_DLL_Head.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A human-readable detail of the last failure of an operation called in this thread, for
 * example which device could not be opened and what to do about it; empty after an operation
 * that succeeded. The text stays valid until the next operation in this thread. */
VQ_UHF_API const char* VqUhf_LastErrorText(void);

/* Appends every frame sent and received from now on to the file at path (created when missing),
 * one line each: UTC time, COM number, direction ("->" sent, "<-" received), the frame in hex,
 * and the decoded command, address, SEQ and status; "!!" lines say why an answer failed.
 * NULL or "" turns the trace off. The environment variable VQ_UHF_TRACE=FILE turns it on when
 * the library loads. The file must be a regular file: a FIFO, a device or a folder is refused
 * at once (a FIFO nobody reads would block the caller). Returns 0, or 0xFF when the file cannot
 * be opened or is no regular file (the trace is then off; VqUhf_LastErrorText says why). */
VQ_UHF_API int32_t VqUhf_SetTraceFile(const char* path);

/* Why the trace asked for is not being written, or "" when it is (or is off): VQ_UHF_TRACE named
 * a file that VqUhf_SetTraceFile would refuse, or a write to the trace file failed (a full disk,
 * a size limit), after which the trace stops. A program shows it once, at its start for
 * VQ_UHF_TRACE and when it ends for a failed write. VqUhf_SetTraceFile clears it. The text
 * stays valid until the next call of this function in this thread. */
VQ_UHF_API const char* VqUhf_TraceProblem(void);

/* How many times the port of this handle was re-opened since it was opened: after its device
 * went away (adapter unplugged, simulator stopped) and came back under the same COM number as
 * the same device, a call on the handle re-opens it by itself and goes on. A window can show
 * the count to tell the operator that the connection was lost and recovered. -1 when the
 * handle is not an open port. Does not wait for a call in progress on the port. */
VQ_UHF_API int32_t VqUhf_Reconnections(int32_t handle);

/* The COM number that names the serial device at path in this process, so that
 * OpenComPort(*port, ...) opens that device. path is a device (/dev/ttyUSB0, a pseudo-terminal
 * such as /dev/pts/3) or any link to one (/dev/serial/by-id/..., /dev/serial/by-path/...); links
 * are followed to the device. The number is the one the COM rule, the simulator registry or an
 * earlier open gives that device (1..99, docs/ports.md); a device none of them names gets a
 * number from 100 to 255 of this process, the same for every later call (through any link) until
 * the process ends. Returns 0 and writes *port; 0x30 when path does not exist, 0xFF when it is
 * not a character device or an argument is missing (*port is then left as it was);
 * VqUhf_LastErrorText says why. */
VQ_UHF_API int32_t VqUhf_PortOfDevice(const char* path, int32_t* port);

/* The reader's tables and rules, for programs that reach the reader through this library alone
 * (the Python package): the figures and texts the driver itself checks and reports with. */

/* The text of a result code ("No Tag Operable"), and of a tag's error code (the *errorCode of a
 * 0xFC result); "" for a code without one. Only the low byte counts. Static texts. */
VQ_UHF_API const char* VqUhf_ResultText(int32_t result);
VQ_UHF_API const char* VqUhf_TagErrorText(int32_t tagError);
/* A result code by its name in the driver's code table (protocol/codes.h in its source):
 * "NoTag" 0xFB, "SaveFailed" 0x13, "LockedBytes" 0x10, ...; -1 for a name it does not know. */
VQ_UHF_API int32_t VqUhf_ResultCode(const char* name);
/* What a result of Inventory_G2 (iso6b 0) or inventory2_6B (iso6b 1) says of its list: 0 it holds
 * nothing (a failure), 1 it holds the whole answer (none for "no tag"), 2 it holds what came
 * before the answer was cut short (scan time over, the reader's memory full, the list full). */
VQ_UHF_API int32_t VqUhf_InventoryListState(int32_t result, int32_t iso6b);
/* 1 when a parameter write's result leaves the new value in force (0x00, and 0x13: in force
 * until power-off), else 0. */
VQ_UHF_API int32_t VqUhf_ParameterInForce(int32_t result);
/* Band code 0-4: its name ("US"), the frequency of channel 0 and the step in kHz, and how many
 * channels it has (0 .. *channels-1). 0, or 0xFF for a code that names no band. A NULL pointer
 * is skipped; *name is a static text. */
VQ_UHF_API int32_t VqUhf_Band(int32_t code, const char** name, int32_t* baseKHz, int32_t* stepKHz,
                              int32_t* channels);
/* The frequency byte pair of GetReaderInformation and Writedfre, both ways. VqUhf_FrequencyBytes
 * gives the pair of a band code and its lowest and highest channel: 0, or 0xFF (nothing written)
 * for a range a reader refuses (no band, a channel outside it, lowest above highest).
 * VqUhf_FrequencyRange splits a pair as the reader reports it (band code 0-15, channels 0-63).
 * A NULL pointer is skipped. */
VQ_UHF_API int32_t VqUhf_FrequencyBytes(int32_t band, int32_t lowChannel, int32_t highChannel,
                                        uint8_t* dmaxfre, uint8_t* dminfre);
VQ_UHF_API int32_t VqUhf_FrequencyRange(uint8_t dmaxfre, uint8_t dminfre, int32_t* band,
                                        int32_t* lowChannel, int32_t* highChannel);
/* The mask argument of inventory2_6B that compares the first `bytes` bytes (1-8) of the
 * condition content; 0 (compares nothing) for any other count. */
VQ_UHF_API int32_t VqUhf_Iso6bConditionMask(int32_t bytes);
/* The line rates a reader knows, slowest first: index 0, 1, ... gives the baud code (the baud
 * argument of OpenComPort and Writebaud) and its bit/s. 0, or 0xFF past the last rate. */
VQ_UHF_API int32_t VqUhf_BaudRate(int32_t index, int32_t* code, int32_t* bitsPerSecond);
/* The values a reader takes for a parameter, *min to *max: */
#define VQ_UHF_PARAM_ADDRESS 0   /* WriteComAdr's new address */
#define VQ_UHF_PARAM_POWER 1     /* SetPowerDbm, dBm */
#define VQ_UHF_PARAM_SCAN_TIME 2 /* WriteScanTime, x 100 ms */
/* 0, or 0xFF for another parameter. The frequencies' ranges are those of VqUhf_Band. */
VQ_UHF_API int32_t VqUhf_ParameterRange(int32_t parameter, int32_t* min, int32_t* max);
/* The reader's default set, as the window's "Default Parameter" writes it (WriteComAdr,
 * SetPowerDbm, Writedfre, Writebaud, WriteScanTime, in this order). Returns 0. */
VQ_UHF_API int32_t VqUhf_DefaultParameters(uint8_t* address, uint8_t* powerDbm, uint8_t* dmaxfre,
                                           uint8_t* dminfre, uint8_t* baud, uint8_t* scanTime);

#ifdef __cplusplus
}
#endif

#endif /* VQ_UHF_EXT_H */
