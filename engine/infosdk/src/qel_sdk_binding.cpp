// Lazy binding of the SDK library by the symbol names of its classes' member functions. A member
// function is called as a plain function with the object first; references travel as pointers.

#include "qel_sdk_binding.h"

#include <array>
#include <mutex>

#include "infosdk/qel_sdk.h"
#include "platform/folders.h"
#include "platform/module.h"

namespace qel_sdk {
namespace {

// Each value indexes both kSymbolNames and Binding::addresses, so a new entry must take the same
// position here and in the name list, before kSymbolCount. Two swapped names would still compile,
// but calls would reach the wrong function with the wrong arguments.
enum Symbol : size_t {
    kConstruct,
    kDestroy,
    kPrinterSpecifies,
    kSetToDriver,
    kGetDevMode,
    kSetDevMode,
    kGetPrintingInfo,
    kPrintDialog,
    kSetData,
    kGetData,
    kGetRange,
    kGetString,
    kPresetPrinterSpecifies,
    kSelectPreset,
    kGetPresetOfIndex,
    kGetPresetOfPresetID,
    kSetPresetOfIndex,
    kSetPresetOfPresetID,
    kSymbolCount
};

// The symbol names of the declarations in qel_sdk.h.
constexpr std::array<const char*, kSymbolCount> kSymbolNames = {
    "_ZN10CQelPresetC1Ei",
    "_ZN10CQelPresetD1Ev",
    "_ZN4CQel20QEL_PrinterSpecifiesER15QEL_PRINTERTYPEPKc",
    "_ZN4CQel15QEL_SetToDriverEv",
    "_ZN4CQel14QEL_GetDevModeEP8DEVMODEARi",
    "_ZN4CQel14QEL_SetDevModeEPK8DEVMODEA",
    "_ZN4CQel19QEL_GetPrintingInfoER15QEL_PRINTINGINF",
    "_ZN4CQel15QEL_PrintDialogERi",
    "_ZN4CQel11QEL_SetDataERA1024_hRK11QEL_DATAINF",
    "_ZN4CQel11QEL_GetDataERA1024_hR11QEL_DATAINF",
    "_ZN4CQel12QEL_GetRangeER12QEL_RANGEINF",
    "_ZN4CQel13QEL_GetStringERA256_cii",
    "_ZN10CQelPreset20QEL_PrinterSpecifiesER15QEL_PRINTERTYPEPKc",
    "_ZN10CQelPreset16QEL_SelectPresetERiRK15OXUTIL_FILESPECRK13QEL_PRESETINF",
    "_ZN10CQelPreset20QEL_GetPresetOfIndexER14QEL_PRESETDATAi",
    "_ZN10CQelPreset23QEL_GetPresetOfPresetIDER14QEL_PRESETDATAi",
    "_ZN10CQelPreset20QEL_SetPresetOfIndexEii",
    "_ZN10CQelPreset23QEL_SetPresetOfPresetIDEii",
};

// The thrown value of a failed binding.
constexpr int kBindingFailed = -1;

// The mutex guards both the library handle and the address cache. A null address means that the
// symbol has not been found yet.
struct Binding {
    std::mutex mutex;
    platform::Module library;
    std::array<void*, kSymbolCount> addresses{};
};

// The function-local static is built once, at first use, even when several threads arrive
// together, and all operations share it.
Binding& TheBinding() {
    static Binding binding;
    return binding;
}

// The lock covers loading and lookup but is released before the caller uses the address, so SDK
// functions run outside it and may overlap.
void* Resolve(Symbol symbol) {
    Binding& binding = TheBinding();
    std::lock_guard lock(binding.mutex);
    // The load state is tested on every call, so after a failed load the next call tries again.
    if (!binding.library.IsLoaded()) {
        const std::filesystem::path folder = platform::SystemFolder();
        // The empty folder is ruled out first because joining it would leave the bare name
        // QELSDK.so, a relative path outside the system folder.
        if (folder.empty() || !binding.library.Load(folder / "QELSDK.so")) throw kBindingFailed;
    }
    // The reference aliases the cache slot, so the assignment below stores the address for later
    // calls. A failed lookup leaves the slot null and is repeated next time.
    void*& address = binding.addresses[symbol];
    if (address == nullptr) address = binding.library.Symbol(kSymbolNames[symbol]);
    if (address == nullptr) throw kBindingFailed;
    return address;
}

// The function type in the cast is deduced from the arguments, so their exact types form the
// call's signature. GetString, for example, yields int32_t (*)(void*, char
// (*)[kQelTextBufferSize], int32_t, int32_t). The compiler can't check this against the symbol:
// passing a wider integer, or an object where a pointer is due, would compile and break the call.
template <typename R, typename... Args>
R Call(Symbol symbol, Args... args) {
    return reinterpret_cast<R (*)(Args...)>(Resolve(symbol))(args...);
}

}  // namespace

// This is a compile-time size from the SDK header and needs no library. It must agree with the
// class the loaded library was built with, since that library's constructor fills the memory.
size_t PresetObjectSize() { return sizeof(CQelPreset); }

// When binding fails, the throw comes before the constructor runs, so the memory holds no object
// and must not be passed to Destroy.
void Construct(void* memory, int32_t version) { Call<void>(kConstruct, memory, version); }

// The bound symbol is the D1 destructor, which destroys the complete object without freeing it;
// the D0 form would also delete the memory.
void Destroy(void* object) { Call<void>(kDestroy, object); }

// The symbol belongs to CQel, so this bypasses the CQelPreset function of the same name. The
// object's address is passed unadjusted as the base's this pointer.
int32_t PrinterSpecifies(void* object, QEL_PRINTERTYPE& type, const char* printerName) {
    return Call<int32_t>(kPrinterSpecifies, object, &type, printerName);
}

int32_t SetToDriver(void* object) { return Call<int32_t>(kSetToDriver, object); }

int32_t GetDevMode(void* object, DEVMODEA* devMode, int32_t& size) {
    return Call<int32_t>(kGetDevMode, object, devMode, &size);
}

int32_t SetDevMode(void* object, const DEVMODEA* devMode) { return Call<int32_t>(kSetDevMode, object, devMode); }

int32_t GetPrintingInfo(void* object, QEL_PRINTINGINF& info) {
    return Call<int32_t>(kGetPrintingInfo, object, &info);
}

int32_t PrintDialog(void* object, int& answer) { return Call<int32_t>(kPrintDialog, object, &answer); }

// &data points to the whole array and has the same address as its first byte. The array reference
// in the signature stops a buffer of another size from compiling.
int32_t SetData(void* object, uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return Call<int32_t>(kSetData, object, &data, &item);
}

int32_t GetData(void* object, uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) {
    return Call<int32_t>(kGetData, object, &data, &item);
}

int32_t GetRange(void* object, QEL_RANGEINF& range) { return Call<int32_t>(kGetRange, object, &range); }

int32_t GetString(void* object, char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return Call<int32_t>(kGetString, object, &text, kind, id);
}

int32_t PresetPrinterSpecifies(void* object, QEL_PRINTERTYPE& type, const char* printerName) {
    return Call<int32_t>(kPresetPrinterSpecifies, object, &type, printerName);
}

int32_t SelectPreset(void* object, int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) {
    return Call<int32_t>(kSelectPreset, object, &value, &file, &preset);
}

int32_t GetPresetOfIndex(void* object, QEL_PRESETDATA& preset, int32_t index) {
    return Call<int32_t>(kGetPresetOfIndex, object, &preset, index);
}

int32_t GetPresetOfPresetID(void* object, QEL_PRESETDATA& preset, int32_t presetId) {
    return Call<int32_t>(kGetPresetOfPresetID, object, &preset, presetId);
}

int32_t SetPresetOfIndex(void* object, int32_t first, int32_t second) {
    return Call<int32_t>(kSetPresetOfIndex, object, first, second);
}

int32_t SetPresetOfPresetID(void* object, int32_t first, int32_t second) {
    return Call<int32_t>(kSetPresetOfPresetID, object, first, second);
}

// Cached addresses point into the library, so they must be cleared along with it. No SDK call may
// be running and no SDK object alive at this point, because the lock does not cover calls that
// have already been resolved.
void UnbindForTesting() {
    Binding& binding = TheBinding();
    std::lock_guard lock(binding.mutex);
    binding.addresses.fill(nullptr);
    binding.library.Free();
}

}  // namespace qel_sdk
