// Binding the printer-engine plug-in of a model for one printer: the library from
// PlugIns/Printer, its interface version, its driver-control object and, on
// request, its engine-control object. One plug-in is bound at a time.

#include "app/core/calib_app.h"
#include "common/prn_engine.h"
#include "plugin_folders.h"

bool IsOfflineMode(uint16_t operationMode) {
    return operationMode >= 3 && operationMode <= 6;
}

Bool16 CCalibApp::LoadPrinterEngine(const char* driverName, const char* printerName,
                                    Bool16 withEngineControl) {
    const uint16_t model = GetModelIndex(driverName);
    const std::string engineName = modelTable().GetEngineName(model);
    UnloadPrinterEngine();

    // The name comes from the model INI file: it must not leave the plug-in folder.
    if (!plugin_folders::IsPlainName(engineName)) return kFalse;
    std::string appDir;
    GetAppDir(appDir);
    const std::filesystem::path folder = plugin_folders::PrinterFolder(appDir);
    if (!plugin_folders::LoadInFolder(engineModule, folder / (engineName + ".so"), folder)) return kFalse;

    const auto fail = [this] {
        UnloadPrinterEngine();
        return kFalse;
    };
    const auto getVersion = engineModule.Function<GetPrnEngIFVerFn>(kGetPrnEngIFVerName);
    if (getVersion == nullptr || getVersion() != kPrnEngInterfaceVersion) return fail();

    const auto getDriverControl = engineModule.Function<GetDrvCtrlFn>(kGetDrvCtrlName);
    if (getDriverControl == nullptr || getDriverControl(&driverControl) != 0 || driverControl == nullptr)
        return fail();
    if (driverControl->Initialize(printerName) == 0) return fail();
    if (withEngineControl == kFalse) return kTrue;

    const auto getEngineControl = engineModule.Function<GetXbapiCntrlFn>(kGetXbapiCntrlName);
    if (getEngineControl == nullptr || getEngineControl(&engineControl) != 0 || engineControl == nullptr)
        return fail();
    engineControl->Terminate();
    const uint16_t offline = IsOfflineMode(operationMode) ? 1 : 0;
    const auto jobFraming = static_cast<uint16_t>(modelTable().GetJobHistory(model));
    if (engineControl->Initialize(driverName, printerName, offline, jobFraming) != kEngineOk) return fail();
    return kTrue;
}

void CCalibApp::UnloadPrinterEngine() {
    if (!engineModule.IsLoaded()) return;
    if (engineControl != nullptr) engineControl->Terminate();
    if (driverControl != nullptr) driverControl->Terminate();
    engineModule.Free();
    engineControl = nullptr;
    driverControl = nullptr;
}
