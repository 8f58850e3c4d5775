// The driver-side information library: search, binding by name, and the call routines.

#include "qel_loader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/folders.h"
#include "platform/spooler.h"

namespace {

// Room the folders are read into, with their zero; a longer path cannot be used.
constexpr size_t kPathRoom = 521;

QelLoadFailureHook& LoadFailureHook() {
    static QelLoadFailureHook hook;
    return hook;
}

// The library file in a folder, or an empty path when there is no folder or the result would not fit.
std::filesystem::path LibraryIn(const std::filesystem::path& folder, const char* fileName) {
    // An empty folder joined with the name would give the bare file name, a relative path, so it
    // is turned into no path.
    if (folder.empty()) return {};
    std::filesystem::path file = folder / fileName;
    // The size leaves out the closing zero: a path of 520 bytes fits, one of 521 does not.
    return file.native().size() < kPathRoom ? file : std::filesystem::path();
}

// A failed load is 4 when the system ran out of memory for it, else 9.
int32_t LoadFailureCode(const std::string& error) {
    // The failure is known only as text, so the system's own wording for ENOMEM is searched for in
    // it. Every other text, an empty one included, gives 9.
    return error.find(std::strerror(ENOMEM)) != std::string::npos ? kQelNoMemory : kQelLoadFailed;
}

// Stores the result even when it is null, so the pointer shows by itself whether the entry was
// found.
template <typename Fn>
bool BindEntry(const platform::Module& library, Fn& entry, const char* name) {
    entry = library.Function<Fn>(name);
    return entry != nullptr;
}

}  // namespace

void SetQelLoadFailureHookForTesting(QelLoadFailureHook hook) { LoadFailureHook() = std::move(hook); }

// Disposes of an instance still held before the library goes, for a loader destroyed without an
// explicit Unload.
CQelLoader::~CQelLoader() { Unload(); }

// Tries OXSET32.so in the driver folder, then QELENTRY.so in the system folder. The first file
// that loads with its entries complete is used; a loader that returns a failure holds no library.
int32_t CQelLoader::Load() {
    Unload();
    try {
        const std::filesystem::path driverLibrary =
            LibraryIn(platform::spooler::PrinterDriverDirectory() / "3", "OXSET32.so");
        if (!driverLibrary.empty()) {
            const int32_t result = LoadFile(driverLibrary);
            if (result == kQelSuccess) return result;
            // Without memory the second library is not tried. The 4 goes up unchanged, and
            // SpecifyPrinter stops its search on it too.
            if (result == kQelNoMemory) {
                Unload();
                return result;
            }
        }
        // A driver library that lacked an entry is still loaded at this point. It has to go here,
        // because the return for a missing system path comes before LoadFile, which would unload
        // it.
        Unload();
        const std::filesystem::path systemLibrary = LibraryIn(platform::SystemFolder(), "QELENTRY.so");
        if (systemLibrary.empty()) return kQelMissingEntry;
        // From here on only the second result counts: 9 from the driver folder followed by 10 here
        // is reported as 10.
        const int32_t result = LoadFile(systemLibrary);
        if (result != kQelSuccess) Unload();
        return result;
    } catch (...) {
        Unload();
        return kQelException;
    }
}

int32_t CQelLoader::LoadFile(const std::filesystem::path& path) {
    Unload();
    if (const QelLoadFailureHook& hook = LoadFailureHook()) {
        // A text from the hook stands for the load error and is turned into a code like a real
        // one; no value lets the real load go ahead.
        if (std::optional<std::string> error = hook(path)) return LoadFailureCode(*error);
    }
    if (!library_.Load(path)) return LoadFailureCode(library_.LastError());
    return Bind();
}

// The chain of && stops at the first name not found, and the pointers after it keep the null that
// Unload gave them. One missing name out of twenty is enough for 10.
int32_t CQelLoader::Bind() {
    if (!library_.IsLoaded()) return kQelNoEntry;
    // Every entry must be there, even those nothing calls: a library that lacks one is not used. The
    // library stays loaded until the caller unloads it.
    const bool complete = BindEntry(library_, createInstance_, "QEL_CreateInstance") &&
                          BindEntry(library_, disposeInstance_, "QEL_DisposeInstance") &&
                          BindEntry(library_, printerSpecifies_, "QEL_PrinterSpecifies") &&
                          BindEntry(library_, setToDriver_, "QEL_SetToDriver") &&
                          BindEntry(library_, getDevMode_, "QEL_GetDevMode") &&
                          BindEntry(library_, setDevMode_, "QEL_SetDevMode") &&
                          BindEntry(library_, getPrintingInfo_, "QEL_GetPrintingInfo") &&
                          BindEntry(library_, printDialog_, "QEL_PrintDialog") &&
                          BindEntry(library_, setData_, "QEL_SetData") &&
                          BindEntry(library_, getData_, "QEL_GetData") &&
                          BindEntry(library_, getRange_, "QEL_GetRange") &&
                          BindEntry(library_, getString_, "QEL_GetString") &&
                          BindEntry(library_, presetCreateInstance_, "QELPreset_CreateInstance") &&
                          BindEntry(library_, presetPrinterSpecifies_, "QELPreset_PrinterSpecifies") &&
                          BindEntry(library_, selectPreset_, "QELPreset_SelectPreset") &&
                          BindEntry(library_, getPresetOfIndex_, "QELPreset_GetPresetOfIndex") &&
                          BindEntry(library_, setPresetOfIndex_, "QELPreset_SetPresetOfIndex") &&
                          BindEntry(library_, getPresetOfPresetID_, "QELPreset_GetPresetOfPresetID") &&
                          BindEntry(library_, setPresetOfPresetID_, "QELPreset_SetPresetOfPresetID") &&
                          BindEntry(library_, isSupportedPrinter_, "QEL_IsSupportedPrinter");
    return complete ? kQelSuccess : kQelMissingEntry;
}

// The order matters: disposing calls into the library, so it comes before the free, and the
// pointers are cleared last because they lead into code that is gone. Calling it again disposes of
// nothing twice, since the handle is null by then.
int32_t CQelLoader::Unload() {
    DisposeInstance();
    library_.Free();
    ClearEntries();
    return kQelSuccess;
}

// A pointer left over from the previous library would pass the null test in CallEntry once another
// one is loaded, so a new entry needs its line here as well.
void CQelLoader::ClearEntries() {
    createInstance_ = nullptr;
    disposeInstance_ = nullptr;
    printerSpecifies_ = nullptr;
    setToDriver_ = nullptr;
    getDevMode_ = nullptr;
    setDevMode_ = nullptr;
    getPrintingInfo_ = nullptr;
    printDialog_ = nullptr;
    setData_ = nullptr;
    getData_ = nullptr;
    getRange_ = nullptr;
    getString_ = nullptr;
    presetCreateInstance_ = nullptr;
    presetPrinterSpecifies_ = nullptr;
    selectPreset_ = nullptr;
    getPresetOfIndex_ = nullptr;
    setPresetOfIndex_ = nullptr;
    getPresetOfPresetID_ = nullptr;
    setPresetOfPresetID_ = nullptr;
    isSupportedPrinter_ = nullptr;
}

// Puts the address of the instance handle before the other arguments. The arguments are taken by
// value, which is why the callers turn their references into pointers: the library then writes to
// the caller's own object and not to a copy.
template <typename Fn, typename... Args>
int32_t CQelLoader::CallEntry(Fn entry, Args... args) {
    // Answers 8 when nothing is loaded or the entry is unbound. The handle itself is not tested,
    // so a call made before CreateInstance reaches the library with a null handle.
    if (!library_.IsLoaded() || entry == nullptr) return kQelNoEntry;
    try {
        return entry(&instance_, args...);
    } catch (...) {
        return kQelException;
    }
}

// The library receives the handle's address and can fill it in. The preset creation uses the same
// handle, so a loader holds one instance at a time, and an earlier one has to be disposed of
// before another is created.
int32_t CQelLoader::CreateInstance(int32_t version) { return CallEntry(createInstance_, version); }

void CQelLoader::DisposeInstance() {
    // The handle is disposed once: unloading after a dispose must not hand the library a freed instance.
    if (!library_.IsLoaded() || disposeInstance_ == nullptr || instance_ == nullptr) return;
    try {
        disposeInstance_(&instance_);
    } catch (...) {
    }
    // Cleared even when the library threw, so the dispose is not repeated. Both ReleaseModule and
    // Unload come through here, one after the other.
    instance_ = nullptr;
}

// Answers yes or no and not a result code: only an exact 1 counts as yes, so 2 or -1 gives 0, as
// do an unloaded library and an exception. It needs no instance.
int32_t CQelLoader::IsSupportedPrinter(int32_t value) {
    if (!library_.IsLoaded() || isSupportedPrinter_ == nullptr) return 0;
    try {
        return isSupportedPrinter_(value) == 1 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t CQelLoader::PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return CallEntry(printerSpecifies_, &type, printerName);
}

int32_t CQelLoader::SetToDriver() { return CallEntry(setToDriver_); }

// The size goes by address, so the library can both read it and write it back.
int32_t CQelLoader::GetDevMode(DEVMODEA* devMode, int32_t& size) { return CallEntry(getDevMode_, devMode, &size); }

int32_t CQelLoader::SetDevMode(const DEVMODEA* devMode) { return CallEntry(setDevMode_, devMode); }

int32_t CQelLoader::GetPrintingInfo(QEL_PRINTINGINF& info) { return CallEntry(getPrintingInfo_, &info); }

int32_t CQelLoader::PrintDialog(int& answer) { return CallEntry(printDialog_, &answer); }

// Only the address of the first byte is passed, not the length. The parameter type is what holds
// the caller to a buffer of 1024 bytes.
int32_t CQelLoader::SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return CallEntry(setData_, &data[0], &item);
}

int32_t CQelLoader::GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) {
    return CallEntry(getData_, &data[0], &item);
}

int32_t CQelLoader::GetRange(QEL_RANGEINF& range) { return CallEntry(getRange_, &range); }

// Here too the library is not told the size; the array type guarantees 256 bytes.
int32_t CQelLoader::GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return CallEntry(getString_, &text[0], kind, id);
}

// There is no separate preset dispose entry: DisposeInstance serves an instance made here as well.
int32_t CQelLoader::PresetCreateInstance(int32_t version) { return CallEntry(presetCreateInstance_, version); }

int32_t CQelLoader::PresetPrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return CallEntry(presetPrinterSpecifies_, &type, printerName);
}

int32_t CQelLoader::SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) {
    return CallEntry(selectPreset_, &value, &file, &preset);
}

int32_t CQelLoader::GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) {
    return CallEntry(getPresetOfIndex_, &preset, index);
}

int32_t CQelLoader::GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) {
    return CallEntry(getPresetOfPresetID_, &preset, presetId);
}

// Both numbers go on in the order given, without a check of their range.
int32_t CQelLoader::SetPresetOfIndex(int32_t first, int32_t second) {
    return CallEntry(setPresetOfIndex_, first, second);
}

int32_t CQelLoader::SetPresetOfPresetID(int32_t first, int32_t second) {
    return CallEntry(setPresetOfPresetID_, first, second);
}
