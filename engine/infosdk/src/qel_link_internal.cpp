// Module selection per printer and forwarding to the module in place.

#include "qel_link_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "qel_loader.h"
#include "qel_wrapper.h"

namespace {

// The hook is built at the first call, so it exists whenever a test installs it or a creation asks
// for it.
std::function<void()>& CreationHook() {
    static std::function<void()> hook;
    return hook;
}

// The printer name as the caller passes it: at most its 512-byte field, zero-terminated within it or not.
size_t NameLength(const char* name) { return name == nullptr ? 0 : strnlen(name, kQelPrinterNameSize); }

}  // namespace

// Returns an object holding one reference, which the caller owns. An exception from the hook comes
// before the allocation, so nothing is left to free, and NewImplementation turns it into null.
CQelLinkInternal* CreateLinkInternal(int32_t version) {
    if (const std::function<void()>& hook = CreationHook()) hook();
    return new CQelLinkInternal(version);
}

void SetLinkInternalCreationHookForTesting(std::function<void()> hook) { CreationHook() = std::move(hook); }

// ---- CQelLoaderWrapper ----

CQelLoaderWrapper::~CQelLoaderWrapper() { CQelLoaderWrapper::ReleaseModule(); }

template <typename Operation>
int32_t CQelLoaderWrapper::CallModule(Operation operation) {
    // Gives 8 before the first successful selection and again after the module has been released.
    // Otherwise the module's own code is returned unchanged.
    if (!module_) return kQelNoEntry;
    try {
        return operation(*module_);
    } catch (...) {
        return kQelException;
    }
}

int32_t CQelLoaderWrapper::CallPrinterSpecifies(int32_t callKind, QEL_PRINTERTYPE& type, const char* printerName) {
    return CallModule([&](CQelModule& module) {
        // Any kind other than 1 takes the preset identification.
        return callKind == kQelLinkCall ? module.PrinterSpecifies(type, printerName)
                                        : module.PresetPrinterSpecifies(type, printerName);
    });
}

void CQelLoaderWrapper::ReleaseModule() {
    if (!module_) return;
    try {
        // The instance goes before the library, since the code that disposes of it lives in that
        // library. If either step throws, the module object is still destroyed after the catch.
        module_->DisposeInstance();
        module_->Unload();
    } catch (...) {
    }
    module_.reset();
}

// Takes effect at the next CreateModule; an instance that already exists stays as it was created.
// A value other than 1 or 2 gives 5 and leaves the old mode.
int32_t CQelLoaderWrapper::SetMode(int32_t mode) {
    if (mode != kQelLinkCall && mode != kQelPresetCall) return kQelBadMode;
    mode_ = mode;
    return kQelSuccess;
}

// Only fixes the call kind; the derived class's SpecifyPrinter does the selection. The preset
// variant below does the same with kind 2.
int32_t CQelLoaderWrapper::PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return SpecifyPrinter(kQelLinkCall, type, printerName);
}

int32_t CQelLoaderWrapper::PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return SpecifyPrinter(kQelPresetCall, type, printerName);
}

// Like the forwarders after it, works on whichever module the last selection left in place and
// does not load one itself.
int32_t CQelLoaderWrapper::SetToDriver() {
    return CallModule([&](CQelModule& module) { return module.SetToDriver(); });
}

int32_t CQelLoaderWrapper::GetDevMode(DEVMODEA* devMode, int32_t& size) {
    return CallModule([&](CQelModule& module) { return module.GetDevMode(devMode, size); });
}

int32_t CQelLoaderWrapper::SetDevMode(const DEVMODEA* devMode) {
    return CallModule([&](CQelModule& module) { return module.SetDevMode(devMode); });
}

int32_t CQelLoaderWrapper::GetPrintingInfo(QEL_PRINTINGINF& info) {
    return CallModule([&](CQelModule& module) { return module.GetPrintingInfo(info); });
}

int32_t CQelLoaderWrapper::PrintDialog(int& answer) {
    return CallModule([&](CQelModule& module) { return module.PrintDialog(answer); });
}

int32_t CQelLoaderWrapper::SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return CallModule([&](CQelModule& module) { return module.SetData(data, item); });
}

int32_t CQelLoaderWrapper::GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) {
    return CallModule([&](CQelModule& module) { return module.GetData(data, item); });
}

int32_t CQelLoaderWrapper::GetRange(QEL_RANGEINF& range) {
    return CallModule([&](CQelModule& module) { return module.GetRange(range); });
}

int32_t CQelLoaderWrapper::GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return CallModule([&](CQelModule& module) { return module.GetString(text, kind, id); });
}

int32_t CQelLoaderWrapper::SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) {
    return CallModule([&](CQelModule& module) { return module.SelectPreset(value, file, preset); });
}

int32_t CQelLoaderWrapper::GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) {
    return CallModule([&](CQelModule& module) { return module.GetPresetOfIndex(preset, index); });
}

int32_t CQelLoaderWrapper::GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) {
    return CallModule([&](CQelModule& module) { return module.GetPresetOfPresetID(preset, presetId); });
}

int32_t CQelLoaderWrapper::SetPresetOfIndex(int32_t first, int32_t second) {
    return CallModule([&](CQelModule& module) { return module.SetPresetOfIndex(first, second); });
}

int32_t CQelLoaderWrapper::SetPresetOfPresetID(int32_t first, int32_t second) {
    return CallModule([&](CQelModule& module) { return module.SetPresetOfPresetID(first, second); });
}

// ---- CQelLinkInternal ----

CQelLinkInternal::~CQelLinkInternal() { CQelLinkInternal::ReleaseModule(); }

// Tries the driver-side library, then the SDK library, and keeps the module that answers. A
// shortage of memory (4) ends the search at once. The SDK library gets its turn only when the
// driver-side module cannot be created or answers 11. The call kind selects the identification
// routine, while the implementation's mode selects how the instance is created.
int32_t CQelLinkInternal::SpecifyPrinter(int32_t callKind, QEL_PRINTERTYPE& type, const char* printerName) {
    try {
        // Null and empty names both give 0 and never take the short way below.
        const size_t length = NameLength(printerName);
        // The printer identified last, again: its module identifies it once more, nothing is reloaded.
        if (length > 0 && module_ && length == strnlen(printerName_, sizeof printerName_) &&
            std::memcmp(printerName, printerName_, length) == 0) {
            // The answer is final here: even 11 neither tries the other library nor releases the
            // module.
            return CallPrinterSpecifies(callKind, type, printerName);
        }
        // Keeps at most 511 bytes and a zero. An unterminated name of 512 bytes is stored as 511,
        // so its length never equals the stored one and it goes through the selection each time.
        const size_t kept = std::min(length, sizeof printerName_ - 1);
        // memcpy must not be given a null pointer even for zero bytes, hence the empty text.
        std::memcpy(printerName_, printerName == nullptr ? "" : printerName, kept);
        printerName_[kept] = '\0';

        // The driver-side library first; a driver-side module in place serves the new name as well.
        bool trySdk = false;
        // An SDK module is dropped here, so a new name starts with the driver-side library again.
        if (moduleKind_ != kQelDriverModule || !module_) {
            ReleaseModule();
            // Set after the release, which resets the kind to 0.
            moduleKind_ = kQelDriverModule;
            const int32_t created = CreateModule();
            if (created == kQelNoMemory) {
                ReleaseModule();
                return created;
            }
            // Any failure but 4, such as 9 for a failed load or 10 for a missing entry, moves on
            // to the SDK library.
            trySdk = created != kQelSuccess;
        }
        if (!trySdk) {
            const int32_t specified = CallPrinterSpecifies(callKind, type, printerName);
            if (specified == kQelNoMemory) {
                ReleaseModule();
                return specified;
            }
            // Other codes, success and errors alike, are returned with the module kept.
            if (specified != kQelNotSupported) return specified;
        }

        // The SDK library.
        ReleaseModule();
        moduleKind_ = kQelSdkModule;
        const int32_t created = CreateModule();
        if (created != kQelSuccess) {
            ReleaseModule();
            // The reason for the failure is not passed on: a 9 from the load reaches the caller as
            // 11.
            return created == kQelNoMemory ? kQelNoMemory : kQelNotSupported;
        }
        const int32_t specified = CallPrinterSpecifies(callKind, type, printerName);
        // After 4 or 11 no module remains, so later operations answer 8 until a printer is
        // specified successfully. Other errors leave the module in place.
        if (specified == kQelNoMemory || specified == kQelNotSupported) ReleaseModule();
        return specified;
    } catch (...) {
        return kQelException;
    }
}

int32_t CQelLinkInternal::CreateModule() {
    // ReleaseModule sets the kind to 0, so it is saved first and put back afterwards.
    const int32_t kind = moduleKind_;
    ReleaseModule();
    moduleKind_ = kind;
    try {
        if (kind == kQelSdkModule) {
            module_ = std::make_unique<CQelWrapper>();
        } else {
            module_ = std::make_unique<CQelLoader>();
        }
        const int32_t loaded = module_->Load();
        // The module object stays in place without an instance; SpecifyPrinter releases it when it
        // sees the failure.
        if (loaded != kQelSuccess) return loaded;
        // Any mode but 1, the unset 0 included, creates a preset instance.
        return mode_ == kQelLinkCall ? module_->CreateInstance(version_) : module_->PresetCreateInstance(version_);
    } catch (const std::bad_alloc&) {
        module_.reset();
        return kQelNoMemory;
    } catch (...) {
        return kQelException;
    }
}

void CQelLinkInternal::ReleaseModule() {
    CQelLoaderWrapper::ReleaseModule();
    // Keeps the kind in step with the empty module pointer.
    moduleKind_ = kQelNoModule;
}
