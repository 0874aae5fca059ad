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
 * the library loads. Returns 0, or 0xFF when the file cannot be opened (the trace is then off;
 * VqUhf_LastErrorText says why). */
VQ_UHF_API int32_t VqUhf_SetTraceFile(const char* path);

/* How many times the port of this handle was re-opened since it was opened: after its device
 * went away (adapter unplugged, simulator stopped) and came back under the same COM number as
 * the same device, a call on the handle re-opens it by itself and goes on. A window can show
 * the count to tell the operator that the connection was lost and recovered. -1 when the
 * handle is not an open port. Does not wait for a call in progress on the port. */
VQ_UHF_API int32_t VqUhf_Reconnections(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* VQ_UHF_EXT_H */
