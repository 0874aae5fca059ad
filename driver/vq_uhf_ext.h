/*
 * Extensions of libvq-uhfusbr beyond the 30 reader operations.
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

#ifdef __cplusplus
}
#endif

#endif /* VQ_UHF_EXT_H */
