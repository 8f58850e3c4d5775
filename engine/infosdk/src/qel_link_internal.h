#pragma once
// The implementation behind the exported link objects: it picks, per printer, the library that serves
// it (the driver-side library first, the SDK library when that cannot serve) and forwards every call to
// the module it keeps.

#include <cstdint>
#include <functional>
#include <memory>

#include "qel_module.h"

// Identification call kinds.
inline constexpr int32_t kQelLinkCall = 1;
inline constexpr int32_t kQelPresetCall = 2;

class CQelLoaderWrapper {
public:
    explicit CQelLoaderWrapper(int32_t version) : version_(version) {}
    CQelLoaderWrapper(const CQelLoaderWrapper&) = delete;
    CQelLoaderWrapper& operator=(const CQelLoaderWrapper&) = delete;

    virtual int32_t SpecifyPrinter(int32_t callKind, QEL_PRINTERTYPE& type, const char* printerName) = 0;
    virtual int32_t CallPrinterSpecifies(int32_t callKind, QEL_PRINTERTYPE& type, const char* printerName);
    virtual int32_t CreateModule() = 0;
    virtual void ReleaseModule();
    virtual ~CQelLoaderWrapper();
    virtual int32_t SetMode(int32_t mode);
    virtual int32_t GetMode() const { return mode_; }
    virtual int32_t PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName);
    virtual int32_t SetToDriver();
    virtual int32_t GetDevMode(DEVMODEA* devMode, int32_t& size);
    virtual int32_t SetDevMode(const DEVMODEA* devMode);
    virtual int32_t GetPrintingInfo(QEL_PRINTINGINF& info);
    virtual int32_t PrintDialog(int& answer);
    virtual int32_t SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item);
    virtual int32_t GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item);
    virtual int32_t GetRange(QEL_RANGEINF& range);
    virtual int32_t GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id);
    virtual int32_t PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName);
    virtual int32_t SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset);
    virtual int32_t GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index);
    virtual int32_t GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId);
    virtual int32_t SetPresetOfIndex(int32_t first, int32_t second);
    virtual int32_t SetPresetOfPresetID(int32_t first, int32_t second);

protected:
    // Calls an operation of the module: 8 without one, 100 when it throws.
    template <typename Operation>
    int32_t CallModule(Operation operation);

    int32_t version_;
    int32_t mode_ = 0;  // 1 link mode, 2 preset mode, 0 until set
    std::unique_ptr<CQelModule> module_;
};

// Module kinds.
inline constexpr int32_t kQelNoModule = 0;
inline constexpr int32_t kQelDriverModule = 1;
inline constexpr int32_t kQelSdkModule = 2;

class CQelLinkInternal : public CQelLoaderWrapper {
public:
    explicit CQelLinkInternal(int32_t version) : CQelLoaderWrapper(version) {}
    ~CQelLinkInternal() override;

    int32_t SpecifyPrinter(int32_t callKind, QEL_PRINTERTYPE& type, const char* printerName) override;
    int32_t CreateModule() override;
    void ReleaseModule() override;

    int32_t ModuleKind() const { return moduleKind_; }

    // Shared by the exported objects that copy one another: each holder adds a reference, and the last
    // one to let go deletes the implementation.
    void AddReference() { ++references_; }
    bool ReleaseReference() { return --references_ == 0; }

private:
    char printerName_[kQelPrinterNameSize] = {};
    int32_t moduleKind_ = kQelNoModule;
    int32_t references_ = 1;
};

// Creates an implementation for a new exported object. Tests may install a hook that runs first and
// throws, to stand for a creation that fails; an empty hook removes it.
CQelLinkInternal* CreateLinkInternal(int32_t version);
void SetLinkInternalCreationHookForTesting(std::function<void()> hook);
