/*
 * libvq-uhfusbr: the UHF reader driver, a plain C API of synchronous reader operations.
 *
 * Every function returns a result code in the low byte of its int32_t: 0 = done, reader
 * statuses 0x01-0x19, 0xEE, 0xFA-0xFF as the reader reported them, and the driver's own codes:
 *   0x30 no answer within the timeout, or the port is held by another process
 *   0x31 answer failed its CRC            0x32 answer does not fit the command (its length,
 *                                              or an inventory answer ending with 0x00)
 *   0x35 port already open here           0x37 port not open (invalid handle)
 *   0x38 port number outside 1..99 (and   0xFE operation not implemented by this driver
 *        not one VqUhf_PortOfDevice gave)
 *   0xFF parameters refused before anything was sent
 *
 * The handle of an open port is its COM number (docs/ports.md). Except for the three port
 * functions, the first argument is the reader address (in: the address to talk to, 0xFF =
 * broadcast; out: the address the reader answered from) and the last is the handle. An
 * operation that sends several requests (a split write) sends the later ones to the address
 * the first reply came from; a caller that passes the same variable again talks to that
 * address from then on.
 * errorCode: where a tag answered with an error the result is 0xFC and the tag's code is
 * written to *errorCode; otherwise *errorCode is left as the caller set it.
 *
 * Buffer limits: the driver never writes more than the size stated beside each out buffer and
 * refuses requests that could need more with 0xFF, before sending anything. Values outside the
 * ranges stated beside the prototypes are refused the same way; VqUhf_LastErrorText
 * (vq_uhf_ext.h) then names the value and its range.
 * Calls are synchronous; each returns within a timeout derived from the baud rate, the frame
 * sizes and, for inventories, the reader's scan time. Thread-safe per port.
 */
#ifndef UHFREADER_DLL_HEAD_H
#define UHFREADER_DLL_HEAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VQ_UHF_API __attribute__((visibility("default")))
#else
#define VQ_UHF_API
#endif

/* Port functions. baud: code 0 = 9600, 1 = 19200, 2 = 38400, 5 = 57600, 6 = 115200 bit/s.
 * *frmHandle receives the COM number opened (also on 0x35 from OpenComPort), or -1 when none
 * opened. AutoOpenComPort answers 0x35 when every reader port it finds is open here already. */
VQ_UHF_API int32_t OpenComPort(int32_t port, uint8_t* comAdr, uint8_t baud, int32_t* frmHandle);
VQ_UHF_API int32_t AutoOpenComPort(int32_t* port, uint8_t* comAdr, uint8_t baud,
                                   int32_t* frmHandle);
VQ_UHF_API int32_t CloseSpecComPort(int32_t port);

/* Reader configuration. versionInfo: 2 bytes (major, minor).
 * The four writes answer 0x13 when the reader took the value but could not store it: it is in
 * force until power-off, and the driver follows it as after 0x00 (new rate, new address for
 * the re-open of a lost port, new scan time for the inventory timeout). */
VQ_UHF_API int32_t GetReaderInformation(uint8_t* comAdr, uint8_t* versionInfo /*2*/,
                                        uint8_t* readerType, uint8_t* trType, uint8_t* dmaxfre,
                                        uint8_t* dminfre, uint8_t* powerdBm, uint8_t* scanTime,
                                        int32_t frmHandle);
/* *newAdr: 0x00-0xFE (0xFF is the broadcast address). */
VQ_UHF_API int32_t WriteComAdr(uint8_t* comAdr, uint8_t* newAdr, int32_t frmHandle);
/* powerDbm: 0-30. */
VQ_UHF_API int32_t SetPowerDbm(uint8_t* comAdr, uint8_t powerDbm, int32_t frmHandle);
/* *dmaxfre, *dminfre: the frequency byte pair (docs/protocol.md, 0x10 GetInfo): band code 0-4,
 * both channels inside that band, lowest channel <= highest. */
VQ_UHF_API int32_t Writedfre(uint8_t* comAdr, uint8_t* dmaxfre, uint8_t* dminfre,
                             int32_t frmHandle);
/* *baud: code 0, 1, 2, 5 or 6. On 0x00 and 0x13 the open port switches to the new rate
 * together with the reader. */
VQ_UHF_API int32_t Writebaud(uint8_t* comAdr, uint8_t* baud, int32_t frmHandle);
/* *scanTime: 3-255, in units of 100 ms. */
VQ_UHF_API int32_t WriteScanTime(uint8_t* comAdr, uint8_t* scanTime, int32_t frmHandle);

/* EPC Class-1 Generation-2.
 * epcList: 5001 bytes; records back to back, each a length byte L then L EPC bytes. The result
 * is the reader's final status (0x01, 0x02, 0x04, or 0xFB with no records), or 0x03 when more
 * records came than fit the list: the list then holds the whole records that fit, in the order
 * of the answer, *totalLen and *cardNum count those, and VqUhf_LastErrorText says so.
 * epc (target): epcLength bytes, at most 62. password, killPwd: 4 bytes.
 * maskFlag 0 or 1. maskFlag 1 selects by the EPC bytes maskAdr .. maskAdr+maskLen-1 only,
 * which must lie within the epcLength bytes; with maskFlag 0 maskAdr and maskLen are ignored. */
VQ_UHF_API int32_t Inventory_G2(uint8_t* comAdr, uint8_t* epcList /*5001*/, int32_t* totalLen,
                                int32_t* cardNum, int32_t frmHandle);
/* mem (here and below): bank 0-3. data: 2 x num bytes, num 1-120 words (240 bytes). */
VQ_UHF_API int32_t ReadCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                               uint8_t num, uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                               uint8_t maskFlag, uint8_t* data /*2*num, num<=120*/,
                               uint8_t epcLength, int32_t* errorCode, int32_t frmHandle);
/* WriteCard_G2 and WriteBlock_G2. writeData: writeDataLen bytes, an even count from 2 to 240
 * (1 to 120 words), sent in as many requests as fit a frame, each starting where the one before
 * ended. A write whose last request would have to start past word 255 is refused (0xFF) before
 * any request is sent. reserved: 0. */
VQ_UHF_API int32_t WriteCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                                uint8_t writeDataLen, uint8_t* writeData, uint8_t* password,
                                uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                                int32_t reserved /*0*/, uint8_t epcLength, int32_t* errorCode,
                                int32_t frmHandle);
VQ_UHF_API int32_t WriteBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                                 uint8_t writeDataLen, uint8_t* writeData, uint8_t* password,
                                 uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                                 int32_t reserved /*0*/, uint8_t epcLength, int32_t* errorCode,
                                 int32_t frmHandle);
/* num: 1-120 words. */
VQ_UHF_API int32_t EraseCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                                uint8_t num, uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                                uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                                int32_t frmHandle);
/* area 0-4 (kill password, access password, EPC, TID, User), level 0-3 (bit 1 pwd bit, bit 0
 * permalock bit). */
VQ_UHF_API int32_t SetCardProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t area, uint8_t level,
                                     uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                                     uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                                     int32_t frmHandle);
VQ_UHF_API int32_t DestroyCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* killPwd, uint8_t maskAdr,
                                  uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength,
                                  int32_t* errorCode, int32_t frmHandle);
/* writeEpc: writeEpcLen bytes, an even count from 2 to 62. */
VQ_UHF_API int32_t WriteEPC_G2(uint8_t* comAdr, uint8_t* password, uint8_t* writeEpc,
                               uint8_t writeEpcLen, int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t SetReadProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password,
                                     uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                                     uint8_t epcLength, int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t SetMultiReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                                          int32_t frmHandle);
VQ_UHF_API int32_t RemoveReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                                        int32_t frmHandle);
/* readPro: 1 byte, 0 = not protected, 1 = protected. */
VQ_UHF_API int32_t CheckReadProtected_G2(uint8_t* comAdr, uint8_t* readPro, int32_t* errorCode,
                                         int32_t frmHandle);
/* eas: 0 clear, 1 set. */
VQ_UHF_API int32_t SetEASAlarm_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                                  uint8_t maskLen, uint8_t maskFlag, uint8_t eas, uint8_t epcLength,
                                  int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t CheckEASAlarm_G2(uint8_t* comAdr, int32_t* errorCode, int32_t frmHandle);
/* blockWordAdr: even. */
VQ_UHF_API int32_t LockUserBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password,
                                    uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                                    uint8_t blockWordAdr, uint8_t epcLength, int32_t* errorCode,
                                    int32_t frmHandle);

/* ISO 18000-6B. id: 8 bytes. */
VQ_UHF_API int32_t Inventory_6B(uint8_t* comAdr, uint8_t* id /*8*/, int32_t frmHandle);
/* conditionContent: 8 bytes; idList: 5001 bytes, 8 per ID (at most 625 IDs). startAddress
 * 0-223, condition 0-3. Like Inventory_G2, with 0x15 for "tags found" and 0x17 when more IDs
 * came than fit the list. */
VQ_UHF_API int32_t inventory2_6B(uint8_t* comAdr, uint8_t condition, int32_t startAddress,
                                 uint8_t mask, uint8_t* conditionContent /*8*/,
                                 uint8_t* idList /*5001*/, int32_t* cardNum, int32_t frmHandle);
/* startAddress (and address below): 0-223. data: num bytes, num at most 32. */
VQ_UHF_API int32_t ReadCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t num,
                               uint8_t* data /*num<=32*/, int32_t* errorCode, int32_t frmHandle);
/* writeDataLen: 1-32. *writtenNum: on 0x00 writeDataLen (every byte written), on 0x10 the bytes
 * written before the first locked one; left as the caller set it on any other result. */
VQ_UHF_API int32_t WriteCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress,
                                uint8_t* writeData, uint8_t writeDataLen, int32_t* writtenNum,
                                int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t LockByte_6B(uint8_t* comAdr, uint8_t* id, int32_t address, int32_t* errorCode,
                               int32_t frmHandle);
/* lockState: 1 byte, 0 = unlocked, 1 = locked. */
VQ_UHF_API int32_t CheckLock_6B(uint8_t* comAdr, uint8_t* id, int32_t address, uint8_t* lockState,
                                int32_t* errorCode, int32_t frmHandle);

#ifdef __cplusplus
}
#endif

#endif /* UHFREADER_DLL_HEAD_H */
