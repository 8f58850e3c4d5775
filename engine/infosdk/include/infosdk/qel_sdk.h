#pragma once
// The classes of the printer maker's SDK library (QELSDK.so), as the link classes use them. The SDK
// library is bound lazily, at its first use, so nothing links it at build time.

#include <cstdint>

#include "infosdk/qel_types.h"

#if defined(QELSDK_BUILD)
#define QELSDK_API __attribute__((visibility("default")))
#else
#define QELSDK_API
#endif

class QELSDK_API CQel {
public:
    explicit CQel(int32_t version);
    virtual ~CQel();
    CQel(const CQel&) = delete;
    CQel& operator=(const CQel&) = delete;

    int32_t QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName);  // link mode
    int32_t QEL_SetToDriver();
    int32_t QEL_GetDevMode(DEVMODEA* devMode, int32_t& size);
    int32_t QEL_SetDevMode(const DEVMODEA* devMode);
    int32_t QEL_GetPrintingInfo(QEL_PRINTINGINF& info);
    int32_t QEL_PrintDialog(int& answer);
    int32_t QEL_SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item);
    int32_t QEL_GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item);
    int32_t QEL_GetRange(QEL_RANGEINF& range);
    int32_t QEL_GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id);

protected:
    void* state_ = nullptr;  // the SDK's own
    int32_t version_ = 0;
};

class QELSDK_API CQelPreset : public CQel {
public:
    explicit CQelPreset(int32_t version);
    ~CQelPreset() override;

    int32_t QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName);  // preset mode
    int32_t QEL_SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset);
    int32_t QEL_GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index);
    int32_t QEL_GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId);
    int32_t QEL_SetPresetOfIndex(int32_t first, int32_t second);
    int32_t QEL_SetPresetOfPresetID(int32_t first, int32_t second);
};
