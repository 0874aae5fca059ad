/*
 * libvq-uhfusbr: the UHF reader driver, a plain C API of 30 synchronous operations.
 *
 * Every function returns a result code in the low byte of its int32_t: 0 = done, reader
 * statuses 0x01-0x19, 0xEE, 0xFA-0xFF as the reader reported them, and the driver's own codes:
 *   0x30 no answer within the timeout, or the port is held by another process
 *   0x31 answer failed its CRC            0x32 answer length does not fit the command
 *   0x35 port already open here           0x37 port not open (invalid handle)
 *   0x38 port number outside 1..99        0xFE operation not implemented by this driver
 *   0xFF parameters refused before anything was sent
 *
 * The handle of an open port is its COM number (docs/ports.md). Except for the three port
 * functions, the first argument is the reader address (in: the address to talk to, 0xFF =
 * broadcast; out: the address the reader answered from) and the last is the handle.
 * errorCode: where a tag answered with an error the result is 0xFC and the tag's code is
 * written to *errorCode; otherwise *errorCode is left as the caller set it.
 *
 * Buffer limits: the driver never writes more than the size stated beside each out buffer and
 * refuses requests that could need more with 0xFF, before sending anything.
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

/* Reader configuration. versionInfo: 2 bytes (major, minor). */
VQ_UHF_API int32_t GetReaderInformation(uint8_t* comAdr, uint8_t* versionInfo /*2*/,
                                        uint8_t* readerType, uint8_t* trType, uint8_t* dmaxfre,
                                        uint8_t* dminfre, uint8_t* powerdBm, uint8_t* scanTime,
                                        int32_t frmHandle);
VQ_UHF_API int32_t WriteComAdr(uint8_t* comAdr, uint8_t* newAdr, int32_t frmHandle);
VQ_UHF_API int32_t SetPowerDbm(uint8_t* comAdr, uint8_t powerDbm, int32_t frmHandle);
VQ_UHF_API int32_t Writedfre(uint8_t* comAdr, uint8_t* dmaxfre, uint8_t* dminfre,
                             int32_t frmHandle);
/* On success the open port switches to the new rate together with the reader. */
VQ_UHF_API int32_t Writebaud(uint8_t* comAdr, uint8_t* baud, int32_t frmHandle);
VQ_UHF_API int32_t WriteScanTime(uint8_t* comAdr, uint8_t* scanTime, int32_t frmHandle);

/* EPC Class-1 Generation-2.
 * epcList: 5001 bytes; records back to back, each a length byte L then L EPC bytes.
 * epc (target): epcLength bytes, at most 62. password, killPwd: 4 bytes.
 * maskFlag 1 selects by the EPC bytes maskAdr .. maskAdr+maskLen-1 only. */
VQ_UHF_API int32_t Inventory_G2(uint8_t* comAdr, uint8_t* epcList /*5001*/, int32_t* totalLen,
                                int32_t* cardNum, int32_t frmHandle);
/* data: 2 x num bytes, num at most 120 words (240 bytes). */
VQ_UHF_API int32_t ReadCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                               uint8_t num, uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                               uint8_t maskFlag, uint8_t* data /*2*num, num<=120*/,
                               uint8_t epcLength, int32_t* errorCode, int32_t frmHandle);
/* writeData: writeDataLen bytes, an even count. */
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
VQ_UHF_API int32_t EraseCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                                uint8_t num, uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                                uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                                int32_t frmHandle);
VQ_UHF_API int32_t SetCardProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t area, uint8_t level,
                                     uint8_t* password, uint8_t maskAdr, uint8_t maskLen,
                                     uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                                     int32_t frmHandle);
VQ_UHF_API int32_t DestroyCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* killPwd, uint8_t maskAdr,
                                  uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength,
                                  int32_t* errorCode, int32_t frmHandle);
/* writeEpc: writeEpcLen bytes, an even count, at most 62. */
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
VQ_UHF_API int32_t SetEASAlarm_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                                  uint8_t maskLen, uint8_t maskFlag, uint8_t eas, uint8_t epcLength,
                                  int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t CheckEASAlarm_G2(uint8_t* comAdr, int32_t* errorCode, int32_t frmHandle);
VQ_UHF_API int32_t LockUserBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password,
                                    uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                                    uint8_t blockWordAdr, uint8_t epcLength, int32_t* errorCode,
                                    int32_t frmHandle);

/* ISO 18000-6B. id: 8 bytes. */
VQ_UHF_API int32_t Inventory_6B(uint8_t* comAdr, uint8_t* id /*8*/, int32_t frmHandle);
/* conditionContent: 8 bytes; idList: 5001 bytes, 8 per ID (at most 625 IDs). */
VQ_UHF_API int32_t inventory2_6B(uint8_t* comAdr, uint8_t condition, int32_t startAddress,
                                 uint8_t mask, uint8_t* conditionContent /*8*/,
                                 uint8_t* idList /*5001*/, int32_t* cardNum, int32_t frmHandle);
/* data: num bytes, num at most 32. */
VQ_UHF_API int32_t ReadCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t num,
                               uint8_t* data /*num<=32*/, int32_t* errorCode, int32_t frmHandle);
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
