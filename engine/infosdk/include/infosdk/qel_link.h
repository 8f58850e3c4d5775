#pragma once
// The printer-information SDK's exported link classes (QELSDK3A32): the one door through which the engine
// plug-ins reach a printer driver's settings. Callers create the objects themselves and call their virtual
// operations; each object is a front for a shared implementation that picks the library serving the
// printer. No operation throws; every answer is a result code of qel_types.h.

#include <cstdint>

#include "infosdk/qel_types.h"

#if defined(QELSDK3A32_BUILD)
#define QELSDK3A32_API __attribute__((visibility("default")))
#else
#define QELSDK3A32_API
#endif

class CQelLinkInternal;

class QELSDK3A32_API CQelLink {
public:
    explicit CQelLink(int32_t version = kQelDefaultVersion);
    CQelLink(const CQelLink& other);
    CQelLink& operator=(const CQelLink& other);
    virtual ~CQelLink();

    virtual int32_t QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName);
    virtual int32_t QEL_SetToDriver();
    virtual int32_t QEL_GetDevMode(DEVMODEA* devMode, int32_t& size);
    virtual int32_t QEL_SetDevMode(const DEVMODEA* devMode);
    virtual int32_t QEL_GetPrintingInfo(QEL_PRINTINGINF& info);
    virtual int32_t QEL_PrintDialog(int& answer);
    virtual int32_t QEL_SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item);
    virtual int32_t QEL_GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item);
    virtual int32_t QEL_GetRange(QEL_RANGEINF& range);
    virtual int32_t QEL_GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id);

protected:
    CQelLinkInternal* implementation_ = nullptr;  // shared by copies; null when its creation failed
    int32_t version_ = kQelDefaultVersion;
};

class QELSDK3A32_API CQelPresetLink : public CQelLink {
public:
    explicit CQelPresetLink(int32_t version = kQelDefaultVersion);
    CQelPresetLink(const CQelPresetLink& other);
    CQelPresetLink& operator=(const CQelPresetLink& other);
    ~CQelPresetLink() override;

    int32_t QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) override;
    virtual int32_t QEL_SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file,
                                     const QEL_PRESETINF& preset);
    virtual int32_t QEL_GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index);
    virtual int32_t QEL_GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId);
    virtual int32_t QEL_SetPresetOfIndex(int32_t first, int32_t second);
    virtual int32_t QEL_SetPresetOfPresetID(int32_t first, int32_t second);

private:
    int32_t reserved_ = 0;
};
