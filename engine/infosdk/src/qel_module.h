/*
 * Gives callers one interface for driving a printer's settings library without knowing which
 * library answers. CQelLoader and CQelWrapper implement it, and a caller needs a created instance
 * before the settings calls can reach a library. PrinterSpecifies and PresetPrinterSpecifies are
 * separate entries because link mode and preset mode identify the printer through different
 * library functions. Results come back as int32_t codes, with data returned through the reference
 * and pointer parameters.
 */
#pragma once
// One library that serves a printer's driver settings: the driver-side information library or the SDK
// library. A module is loaded, given an instance, and then forwards each call to its library.

#include <cstdint>

#include "infosdk/qel_types.h"

class CQelModule {
public:
    CQelModule() = default;
    virtual ~CQelModule() = default;
    // An implementation owns a library handle or an SDK object, so a copy would release the same
    // one twice. Deleting the pair here makes the derived classes noncopyable as well.
    CQelModule(const CQelModule&) = delete;
    CQelModule& operator=(const CQelModule&) = delete;

    virtual int32_t Load() = 0;
    virtual int32_t Unload() = 0;
    virtual int32_t CreateInstance(int32_t version) = 0;
    virtual void DisposeInstance() = 0;
    virtual int32_t IsSupportedPrinter(int32_t value) = 0;
    virtual int32_t PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) = 0;
    virtual int32_t SetToDriver() = 0;
    virtual int32_t GetDevMode(DEVMODEA* devMode, int32_t& size) = 0;
    virtual int32_t SetDevMode(const DEVMODEA* devMode) = 0;
    virtual int32_t GetPrintingInfo(QEL_PRINTINGINF& info) = 0;
    virtual int32_t PrintDialog(int& answer) = 0;
    virtual int32_t SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) = 0;
    virtual int32_t GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) = 0;
    virtual int32_t GetRange(QEL_RANGEINF& range) = 0;
    virtual int32_t GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) = 0;
    virtual int32_t PresetCreateInstance(int32_t version) = 0;
    virtual int32_t PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) = 0;
    virtual int32_t SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) = 0;
    virtual int32_t GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) = 0;
    virtual int32_t GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) = 0;
    virtual int32_t SetPresetOfIndex(int32_t first, int32_t second) = 0;
    virtual int32_t SetPresetOfPresetID(int32_t first, int32_t second) = 0;
};
