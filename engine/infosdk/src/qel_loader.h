#pragma once
// The driver-side information library as a module: found as OXSET32.so in the printer-driver folder's
// "3" subfolder, else as QELENTRY.so in the system folder, and bound by the names of its twenty entries.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/module.h"
#include "qel_module.h"

class CQelLoader : public CQelModule {
public:
    CQelLoader() = default;
    ~CQelLoader() override;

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
    int32_t LoadFile(const std::filesystem::path& path);
    int32_t Bind();
    void ClearEntries();
    // Calls an entry with the instance handle's address first: 8 without a library or the entry, 100
    // when the call throws.
    template <typename Fn, typename... Args>
    int32_t CallEntry(Fn entry, Args... args);

    platform::Module library_;
    QEL_CreateInstanceFn createInstance_ = nullptr;
    QEL_DisposeInstanceFn disposeInstance_ = nullptr;
    QEL_PrinterSpecifiesFn printerSpecifies_ = nullptr;
    QEL_SetToDriverFn setToDriver_ = nullptr;
    QEL_GetDevModeFn getDevMode_ = nullptr;
    QEL_SetDevModeFn setDevMode_ = nullptr;
    QEL_GetPrintingInfoFn getPrintingInfo_ = nullptr;
    QEL_PrintDialogFn printDialog_ = nullptr;
    QEL_SetDataFn setData_ = nullptr;
    QEL_GetDataFn getData_ = nullptr;
    QEL_GetRangeFn getRange_ = nullptr;
    QEL_GetStringFn getString_ = nullptr;
    QELPreset_CreateInstanceFn presetCreateInstance_ = nullptr;
    QELPreset_PrinterSpecifiesFn presetPrinterSpecifies_ = nullptr;
    QELPreset_SelectPresetFn selectPreset_ = nullptr;
    QELPreset_GetPresetOfIndexFn getPresetOfIndex_ = nullptr;
    QELPreset_SetPresetOfIndexFn setPresetOfIndex_ = nullptr;
    QELPreset_GetPresetOfPresetIDFn getPresetOfPresetID_ = nullptr;
    QELPreset_SetPresetOfPresetIDFn setPresetOfPresetID_ = nullptr;
    QEL_IsSupportedPrinterFn isSupportedPrinter_ = nullptr;
    QelInstance instance_ = nullptr;
};

// Test seam in place of the system's load of one library file: the hook answers the system's error text
// for a load that is to fail, or nothing to let the real load go ahead. An empty hook removes it.
using QelLoadFailureHook = std::function<std::optional<std::string>(const std::filesystem::path&)>;
void SetQelLoadFailureHookForTesting(QelLoadFailureHook hook);
