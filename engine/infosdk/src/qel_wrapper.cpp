// The SDK module: its object's life and the calls on it. Failures of the lazy binding arrive as thrown
// ints and end here as result codes.

#include "qel_wrapper.h"

#include <new>

#include "qel_sdk_binding.h"

namespace {

// The version of the object that proves the SDK usable before the real one is made.
constexpr int32_t kProbeVersion = 100;

}  // namespace

// Inside a destructor the virtual call resolves to this class's own DisposeInstance, which is the
// one needed here.
CQelWrapper::~CQelWrapper() { DisposeInstance(); }

// Building an object exercises the library load, the constructor lookup and the constructor
// itself. The probe is disposed of at once, so success leaves no instance and CreateInstance must
// still follow. Any instance held before the call is lost too.
int32_t CQelWrapper::Load() {
    const int32_t result = PresetCreateInstance(kProbeVersion);
    DisposeInstance();
    return result;
}

// Only the object goes away; the SDK library stays bound in qel_sdk, shared with other wrappers.
int32_t CQelWrapper::Unload() {
    DisposeInstance();
    return kQelSuccess;
}

int32_t CQelWrapper::CreateInstance(int32_t version) { return PresetCreateInstance(version); }

// Both modes create their object here. The old object is destroyed first, so a failed creation
// leaves the module with none rather than with the previous one.
int32_t CQelWrapper::PresetCreateInstance(int32_t version) {
    DisposeInstance();
    // Starting at null lets both handlers delete unconditionally: if the allocation itself throws,
    // deleting null does nothing.
    void* memory = nullptr;
    try {
        memory = ::operator new(qel_sdk::PresetObjectSize());
        qel_sdk::Construct(memory, version);
        // The member is set only after the constructor returns, so a non-null preset_ always
        // refers to a fully built object.
        preset_ = memory;
        return kQelSuccess;
    } catch (const std::bad_alloc&) {
        ::operator delete(memory);
        // This covers a failed allocation as well as a bad_alloc thrown by the SDK constructor.
        return kQelNoMemory;
    } catch (...) {
        ::operator delete(memory);
        // The int thrown by a failed binding lands here, as does any other exception from the
        // constructor.
        return kQelLoadFailed;
    }
}

void CQelWrapper::DisposeInstance() {
    // Makes repeated calls harmless, such as an explicit dispose followed by the destructor.
    if (preset_ == nullptr) return;
    // An exception is swallowed so that the memory is still freed, and because this also runs from
    // the destructor, where an escaping exception would end the process.
    try {
        qel_sdk::Destroy(preset_);
    } catch (...) {
    }
    ::operator delete(preset_);
    preset_ = nullptr;
}

// The argument is ignored: the answer is 1 or 0 for whether an SDK object can be built, not a
// result code. A separate wrapper is used so that this module's own instance survives the check.
int32_t CQelWrapper::IsSupportedPrinter(int32_t) {
    CQelWrapper probe;
    return probe.PresetCreateInstance(kProbeVersion) == kQelSuccess ? 1 : 0;
}

// The SDK's own result passes through unchanged; failureCode replaces it only on an exception.
// Without an object the operation never runs, so output parameters keep the caller's values. The
// lambdas may capture by reference because they finish before this returns.
template <typename Operation>
int32_t CQelWrapper::CallObject(int32_t failureCode, Operation operation) {
    if (preset_ == nullptr) return kQelNoEntry;
    try {
        return operation(preset_);
    } catch (...) {
        return failureCode;
    }
}

// Both identification calls report an exception as kQelLoadFailed, while the other operations use
// kQelMissingEntry, so the same missing symbol gives a different code depending on the call.
int32_t CQelWrapper::PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return CallObject(kQelLoadFailed,
                      [&](void* object) { return qel_sdk::PrinterSpecifies(object, type, printerName); });
}

int32_t CQelWrapper::PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return CallObject(kQelLoadFailed,
                      [&](void* object) { return qel_sdk::PresetPrinterSpecifies(object, type, printerName); });
}

int32_t CQelWrapper::SetToDriver() {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::SetToDriver(object); });
}

int32_t CQelWrapper::GetDevMode(DEVMODEA* devMode, int32_t& size) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::GetDevMode(object, devMode, size); });
}

int32_t CQelWrapper::SetDevMode(const DEVMODEA* devMode) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::SetDevMode(object, devMode); });
}

int32_t CQelWrapper::GetPrintingInfo(QEL_PRINTINGINF& info) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::GetPrintingInfo(object, info); });
}

int32_t CQelWrapper::PrintDialog(int& answer) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::PrintDialog(object, answer); });
}

int32_t CQelWrapper::SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::SetData(object, data, item); });
}

int32_t CQelWrapper::GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::GetData(object, data, item); });
}

int32_t CQelWrapper::GetRange(QEL_RANGEINF& range) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::GetRange(object, range); });
}

int32_t CQelWrapper::GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return CallObject(kQelMissingEntry, [&](void* object) { return qel_sdk::GetString(object, text, kind, id); });
}

int32_t CQelWrapper::SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) {
    return CallObject(kQelMissingEntry,
                      [&](void* object) { return qel_sdk::SelectPreset(object, value, file, preset); });
}

int32_t CQelWrapper::GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) {
    return CallObject(kQelMissingEntry,
                      [&](void* object) { return qel_sdk::GetPresetOfIndex(object, preset, index); });
}

int32_t CQelWrapper::GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) {
    return CallObject(kQelMissingEntry,
                      [&](void* object) { return qel_sdk::GetPresetOfPresetID(object, preset, presetId); });
}

// Both numbers are forwarded in order and without a range check, so judging them is left to the
// SDK and its result code.
int32_t CQelWrapper::SetPresetOfIndex(int32_t first, int32_t second) {
    return CallObject(kQelMissingEntry,
                      [&](void* object) { return qel_sdk::SetPresetOfIndex(object, first, second); });
}

int32_t CQelWrapper::SetPresetOfPresetID(int32_t first, int32_t second) {
    return CallObject(kQelMissingEntry,
                      [&](void* object) { return qel_sdk::SetPresetOfPresetID(object, first, second); });
}
