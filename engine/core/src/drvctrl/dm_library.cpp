// The settings route: the driver's settings library and its eight OXDM_ entries.

#include <string>

#include "engine_core/drv_ctrl.h"
#include "platform/spooler.h"

namespace fs = std::filesystem;

namespace engine_drv {

fs::path CDmLibrary::GetLibraryPath(const char* printerName) {
    namespace spooler = platform::spooler;
    spooler::Printer printer;
    fs::path driverFile;
    // The library is looked for beside the driver file, so the driver file's own name is dropped
    // and kDmLibraryName takes its place.
    if (printerName != nullptr && spooler::OpenPrinter(printerName, printer) == spooler::kSuccess &&
        spooler::GetPrinterDriverFile(printer, driverFile) == spooler::kSuccess &&
        driverFile.is_absolute())
        return driverFile.parent_path() / kDmLibraryName;
    // Without the driver's folder there is no library to trust: a bare name would be taken from
    // whatever folder the program was started in.
    return {};
}

// All or nothing: whatever was loaded before is let go first, and one missing entry out of the
// eight undoes the whole load. The other methods can therefore test loaded alone before calling an
// entry.
bool CDmLibrary::Load(const char* printerName) {
    Release();
    const fs::path library = GetLibraryPath(printerName);
    if (library.empty() || !module.Load(library)) return false;
    open = module.Function<OXDM_OpenFn>("OXDM_Open");
    deleteDC = module.Function<OXDM_DeleteDCFn>("OXDM_DeleteDC");
    close = module.Function<OXDM_CloseFn>("OXDM_Close");
    setData = module.Function<OXDM_SetDataFn>("OXDM_SetData");
    getData = module.Function<OXDM_GetDataFn>("OXDM_GetData");
    getRange = module.Function<OXDM_GetRangeFn>("OXDM_GetRange");
    getDevMode = module.Function<OXDM_GetDevModeFn>("OXDM_GetDevMode");
    createDC = module.Function<OXDM_CreateDCFn>("OXDM_CreateDC");
    loaded = open != nullptr && deleteDC != nullptr && close != nullptr && setData != nullptr &&
             getData != nullptr && getRange != nullptr && getDevMode != nullptr && createDC != nullptr;
    if (!loaded) Release();
    return loaded;
}

bool CDmLibrary::Open(const char* printerName, const char* portName) {
    if (!loaded) return false;
    // The entry returns 0 for success. A failure also unloads the library, so further calls to
    // Open fail until Load has run again.
    if (open(printerName, portName, 0, 0, &handle) == 0) return true;
    // Cleared before Release, whose Close would otherwise pass on whatever the failed call left in
    // the handle.
    handle = nullptr;
    Release();
    return false;
}

// Ends the session but keeps the library loaded for the next Open. Clearing the handle makes a
// repeated call harmless.
void CDmLibrary::Close() {
    if (loaded && handle != nullptr) close(handle);
    handle = nullptr;
}

bool CDmLibrary::SetData(int32_t item, int32_t value) {
    return loaded && setData(handle, item, value) == 0;
}

bool CDmLibrary::GetData(int32_t item, void* record) {
    return loaded && getData(handle, item, record) == 0;
}

bool CDmLibrary::GetRange(int32_t item, void* record) {
    return loaded && getRange(handle, item, record) == 0;
}

void CDmLibrary::Release() {
    // Comes first because it still needs loaded and the close entry, which are cleared below. The
    // module is freed last, when no pointer into it is left.
    Close();
    loaded = false;
    open = nullptr;
    deleteDC = nullptr;
    close = nullptr;
    setData = nullptr;
    getData = nullptr;
    getRange = nullptr;
    getDevMode = nullptr;
    createDC = nullptr;
    module.Free();
}

}  // namespace engine_drv
