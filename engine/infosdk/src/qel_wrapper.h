#pragma once
// The SDK library as a module: one CQelPreset object of the SDK, also in link mode, where identification
// goes through its base class CQel.

#include "qel_module.h"

class CQelWrapper : public CQelModule {
public:
    CQelWrapper() = default;
    ~CQelWrapper() override;

    int32_t Load() override;
    int32_t Unload() override;
    int32_t CreateInstance(int32_t version) override;
    void DisposeInstance() override;
    int32_t IsSupportedPrinter(int32_t value) override;
    int32_t PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) override;
    int32_t SetToDriver() override;
    int32_t GetDevMode(DEVMODEA* devMode, int32_t& size) override;
    int32_t SetDevMode(const DEVMODEA* devMode) override;
    int32_t GetPrintingInfo(QEL_PRINTINGINF& info) override;
    int32_t PrintDialog(int& answer) override;
    int32_t SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) override;
    int32_t GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) override;
    int32_t GetRange(QEL_RANGEINF& range) override;
    int32_t GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) override;
    int32_t PresetCreateInstance(int32_t version) override;
    int32_t PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) override;
    int32_t SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) override;
    int32_t GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) override;
    int32_t GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) override;
    int32_t SetPresetOfIndex(int32_t first, int32_t second) override;
    int32_t SetPresetOfPresetID(int32_t first, int32_t second) override;

private:
    // Calls an SDK operation on the object: 8 without one, failureCode when it throws.
    template <typename Operation>
    int32_t CallObject(int32_t failureCode, Operation operation);

    void* preset_ = nullptr;  // the SDK's CQelPreset, in memory this module owns
};
