#pragma once
// The two objects a printer-engine plug-in hands to the program, and its three
// exports. The program calls the objects only through their virtual operations,
// so the order of the operations below is the contract between the program and
// every engine plug-in; never reorder them or insert one in between.
//
// Engine codes (int32_t results): 0 done, 1 no memory or bad argument, 3 no
// answer, 4 busy or not ready, 5 time limit, 6 another printer model, 7 general
// failure. Questions answer a 16-bit 0 or 1 (Bool16).

#include <cstdint>

#include "common/types.h"

#ifndef TRESSELON_PLUGIN_EXPORT
#define TRESSELON_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// The engine interface version the program accepts.
inline constexpr uint16_t kPrnEngInterfaceVersion = 576;

enum EngineCode : int32_t {
    kEngineOk = 0,
    kEngineMemory = 1,
    kEngineNoReply = 3,
    kEngineBusy = 4,
    kEngineTimeout = 5,
    kEngineOtherModel = 6,
    kEngineFailure = 7,
};

// GetPrinterState's answer when no status could be read from the printer: no answer, or a printer
// that speaks no status form this system reads.
inline constexpr int32_t kPrinterStateUnreadable = -1;
// GetPrinterState's answers for a printer read from the standard printer objects whose fault names its
// cause: kPrinterStateCauseBase plus the cause (common/standard_status_record.h), 41 door open to 46
// device down.
inline constexpr int32_t kPrinterStateCauseBase = 40;

// Printer status records, private to the engine plug-ins.
class CStatusReply;

// Reads the printer driver's own settings: the media a paper source allows, the
// driver's black-ink selection and its names of media and paper sources. Lists
// and texts handed out stay owned by the object until the next call of the same
// operation or Terminate.
class CDrvCtrl {
public:
    virtual ~CDrvCtrl() = default;
    // Opens the access to the printer's driver settings; 1 when one route is open.
    virtual Bool16 Initialize(const char* printerName) = 0;
    virtual Bool16 Terminate() = 0;
    // The driver's media ids allowed with that paper source.
    virtual Bool16 GetItemValueList(uint16_t paperSourceId, uint16_t* count, uint16_t** values) = 0;
    // 1 when the driver's printing code is 11 (its second black ink).
    virtual Bool16 IsDriverCode11() = 0;
    // kind 0 paper source, 1 media; length counts the terminating zero.
    virtual Bool16 GetItemString(uint16_t kind, uint16_t id, uint16_t* length, char** text) = 0;
    // The operations below serve the five above; the program does not call them.
    virtual Bool16 InitQel() = 0;
    virtual Bool16 InitDm() = 0;
    virtual Bool16 GetItemValueListQel(uint16_t value, uint16_t* count, uint16_t** values) = 0;
    virtual Bool16 GetItemValueListDm(uint16_t value, uint16_t* count, uint16_t** values) = 0;
    virtual Bool16 IsDriverCode11Qel() = 0;
    virtual Bool16 IsDriverCode11Dm() = 0;
    virtual Bool16 GetItemStringQel(uint16_t kind, uint16_t id, uint16_t* length, char** text) = 0;
    virtual Bool16 GetItemStringDm(uint16_t kind, uint16_t id, uint16_t* length, char** text) = 0;
    virtual Bool16 QueryQelFunction(uint16_t functionId) = 0;
    virtual Bool16 OpenDm(const char* printerName) = 0;
    virtual Bool16 CloseDm() = 0;
};

// Works with the printer's engine: model check, channel, status and ink
// questions, serial number, data records and the maintenance operations.
class CXbapiCntrl {
public:
    virtual ~CXbapiCntrl() = default;
    // Offline (non-zero): answers 0 and never touches the printer.
    virtual int32_t Initialize(const char* driverName, const char* printerName, uint16_t offline,
                               uint16_t jobFraming) = 0;
    virtual void Terminate() = 0;
    virtual int32_t CheckPrinterModel(const char* driverName, const char* printerName) = 0;
    virtual int32_t OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord) = 0;
    virtual void CloseChannel() = 0;
    virtual int32_t GetSnState(int32_t* state) = 0;
    virtual int32_t GetExState(int32_t* state) = 0;

    // Maintenance: started here, run by the plug-in's worker, polled by the program.
    virtual int32_t StartNozzleCheck(uint16_t checkReady, int32_t unused, int32_t* output) = 0;
    virtual int32_t WaitNozzleCheck() = 0;
    virtual int32_t CancelNozzleCheck(int16_t* accepted) = 0;
    // 0 running, 1 finished, 2 failed, 3 question for the operator, 4 cancelled, 5 time limit.
    virtual int32_t GetNozzleCheckResult() = 0;
    virtual int32_t RetryNozzleCheck() = 0;
    virtual int32_t StartHeadCleaning(uint16_t checkReady, uint8_t cleaningKind, int32_t unused,
                                      int32_t* output) = 0;
    virtual int32_t WaitHeadCleaning() = 0;
    virtual int32_t CancelHeadCleaning() = 0;
    // 0 running, 1 finished, 2 failed, 3 cancelled, 4 time limit.
    virtual int32_t GetHeadCleaningResult() = 0;
    // inkCode '1' or 'Q'.
    virtual int32_t StartInkTypeChange(uint16_t checkReady, char inkCode) = 0;

    // 0 ready, 1 not ready or unknown, 2 busy, 3 paper out (19 asleep, later generations);
    // kPrinterStateUnreadable when the printer's status could not be read at all.
    virtual int32_t GetPrinterState() = 0;
    // Whether the last status this object read came from the standard printer objects, not the
    // printer's private status form: the private questions (SN and EX states, black ink) then have no
    // answer to give. Reads the status when none was read yet.
    virtual Bool16 IsStandardStatus() { return kFalse; }
    virtual Bool16 IsStatusReady() = 0;
    virtual Bool16 IsStatusSeven() = 0;
    virtual Bool16 IsStatusError() = 0;
    virtual Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) = 0;
    virtual Bool16 IsInkLow(uint8_t threshold) = 0;
    virtual Bool16 IsType13Low(uint8_t threshold) = 0;
    virtual Bool16 IsInkType1Active() = 0;
    virtual Bool16 GetSerialNumber(char* out, uint8_t size) = 0;
    virtual Bool16 GetType6Value(int16_t* out) = 0;
    virtual Bool16 GetType44Length(double* out) = 0;
    virtual Bool16 GetType45Values(int16_t* out) = 0;
    virtual int32_t QueryAc(int16_t* value, uint16_t checkReady) = 0;
    virtual Bool16 GetCombinedStatus(int16_t* type6, int16_t* inkType1, int16_t* type45) = 0;
    virtual Bool16 GetType40Data(char* out, uint8_t size) = 0;
    virtual Bool16 IsType40Bit3Set() = 0;

    // Worker steps of the maintenance operations.
    virtual int32_t SendNozzleCheckJob() = 0;
    virtual int32_t SendHeadCleaningJob(uint8_t cleaningKind) = 0;
    virtual int32_t MonitorNozzleCheck() = 0;
    virtual int32_t MonitorHeadCleaning() = 0;

    // 1 copied (or offline), 0 not copied.
    virtual Bool16 GetType32Data(char* out, uint8_t size, uint16_t withHeader) = 0;
    virtual int32_t SendAlCommand(uint16_t checkReady, uint16_t rawJob, int32_t* jobId) = 0;
    virtual Bool16 SnmpGet(const char* printerName, uint8_t* out, uint32_t outSize, const uint8_t* oid,
                           uint32_t oidLength, uint8_t pduType, uint32_t timeLimitMs) = 0;
    virtual int32_t GetDeviceID(const char* printerName, char* out, uint32_t outSize) = 0;
    virtual int32_t GetDeviceIDRetry(const char* printerName, char* out, uint32_t outSize) = 0;
    virtual int32_t GetStatus(CStatusReply* reply) = 0;
    virtual int32_t GetStatusSized(CStatusReply* reply) = 0;
    virtual int32_t GetStatusRetry(CStatusReply* reply) = 0;
    virtual int32_t GetStatusCode() = 0;
    virtual int32_t PollNozzleCheck() = 0;
    virtual int32_t PollHeadCleaning() = 0;
    virtual int32_t MapStatusToProgress(CStatusReply* reply, int32_t runningState) = 0;
    virtual int32_t WaitSpoolerJob(int32_t jobId, uint16_t waitFlag, uint32_t timeLimitMs) = 0;
    virtual int32_t GetBusyState() = 0;
    virtual int32_t WaitWhileBusy() = 0;
};

// The three exports of an engine plug-in. The getters create the plug-in's one
// object on first use and hand out the same object afterwards: 0, or -1 when it
// cannot be created (*out unchanged). The plug-in owns both objects.
using GetPrnEngIFVerFn = uint16_t (*)();
using GetDrvCtrlFn = int32_t (*)(CDrvCtrl** out);
using GetXbapiCntrlFn = int32_t (*)(CXbapiCntrl** out);

inline constexpr const char* kGetPrnEngIFVerName = "GetPrnEngIFVer";
inline constexpr const char* kGetDrvCtrlName = "GetDrvCtrl";
inline constexpr const char* kGetXbapiCntrlName = "GetXbapiCntrl";

extern "C" {
TRESSELON_PLUGIN_EXPORT uint16_t GetPrnEngIFVer();
TRESSELON_PLUGIN_EXPORT int32_t GetDrvCtrl(CDrvCtrl** out);
TRESSELON_PLUGIN_EXPORT int32_t GetXbapiCntrl(CXbapiCntrl** out);
}
