// The driver-side information library's twenty entry points. Built into OXSET32.so and QELENTRY.so;
// QEL_LIBRARY_NAME names the library in the identity text of the type record.

#include "driver_instance.h"
#include "entry_guard.h"

using qel::DriverInstance;

namespace {

// The handle's old value is read before it is overwritten, so the caller must have initialised it.
// The new instance has no printer yet; that comes with QEL_PrinterSpecifies or its preset
// counterpart.
int32_t CreateInstance(QelInstance* handle, int32_t version) {
    if (handle == nullptr) return kQelNoEntry;
    // A handle that still names one of our instances is replaced, not leaked.
    qel::DeleteInstance(*handle);
    *handle = qel::NewInstance(version, QEL_LIBRARY_NAME);
    // On failure the caller's handle has already been set to null, not left at the instance just
    // deleted.
    return *handle == nullptr ? kQelNoMemory : kQelSuccess;
}

// Runs work on the instance the caller's handle names.
template <typename Work>
int32_t OnHandle(QelInstance* handle, Work&& work) {
    // A null pointer to the handle is caught here, a handle without a live instance in
    // WithInstance; the caller sees kQelNoEntry for both. WithInstance also turns exceptions from
    // the work into result codes.
    return handle == nullptr ? kQelNoEntry : qel::WithInstance(*handle, std::forward<Work>(work));
}

}  // namespace

QEL_EXPORT int32_t QEL_CreateInstance(QelInstance* handle, int32_t version) {
    return CreateInstance(handle, version);
}

QEL_EXPORT int32_t QEL_DisposeInstance(QelInstance* handle) {
    if (handle == nullptr) return kQelNoEntry;
    // The caller's variable is cleared along with the deletion, so it does not keep the address of
    // a deleted instance. Copies of the handle held elsewhere are not changed.
    qel::DeleteInstance(*handle);
    *handle = nullptr;
    return kQelSuccess;
}

// Opens the printer as part of identifying it, so it has to come before the calls that need
// settings; until an open succeeds, QEL_SetToDriver answers kQelNotSupported.
QEL_EXPORT int32_t QEL_PrinterSpecifies(QelInstance* handle, QEL_PRINTERTYPE* type, const char* printerName) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.Identify(type, printerName, false); });
}

QEL_EXPORT int32_t QEL_SetToDriver(QelInstance* handle) {
    return OnHandle(handle, [](DriverInstance& self) { return self.SetToDriver(); });
}

QEL_EXPORT int32_t QEL_GetDevMode(QelInstance* handle, DEVMODEA* devMode, int32_t* size) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.GetDevMode(devMode, size); });
}

// The record is only tested for null; its contents are neither read nor kept.
QEL_EXPORT int32_t QEL_SetDevMode(QelInstance* handle, const DEVMODEA* devMode) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.SetDevMode(devMode); });
}

QEL_EXPORT int32_t QEL_GetPrintingInfo(QelInstance* handle, QEL_PRINTINGINF* info) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.GetPrintingInfo(info); });
}

QEL_EXPORT int32_t QEL_PrintDialog(QelInstance* handle, int* answer) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.PrintDialog(answer); });
}

// Just the value field of the item is used, as a paper source id; the byte buffer is ignored. The
// choice stays in the instance and decides what QEL_GetRange flags as allowed.
QEL_EXPORT int32_t QEL_SetData(QelInstance* handle, uint8_t*, const QEL_DATAINF* item) {
    return OnHandle(handle, [&](DriverInstance& self) {
        return item == nullptr ? qel::kQelBadValue : self.SelectPaperSource(item->value);
    });
}

QEL_EXPORT int32_t QEL_GetData(QelInstance* handle, uint8_t*, QEL_DATAINF* item) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.GetData(item); });
}

// Depends on an earlier QEL_SetData: before a paper source is chosen, no media count as allowed.
QEL_EXPORT int32_t QEL_GetRange(QelInstance* handle, QEL_RANGEINF* range) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.GetRange(range); });
}

// No size is passed, so the caller must provide the full 256 bytes that GetString expects.
QEL_EXPORT int32_t QEL_GetString(QelInstance* handle, char* text, int32_t kind, int32_t id) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.GetString(text, kind, id); });
}

// Creates the same kind of instance as QEL_CreateInstance; the preset flag is set later, by
// QELPreset_PrinterSpecifies.
QEL_EXPORT int32_t QELPreset_CreateInstance(QelInstance* handle, int32_t version) {
    return CreateInstance(handle, version);
}

QEL_EXPORT int32_t QELPreset_PrinterSpecifies(QelInstance* handle, QEL_PRINTERTYPE* type,
                                              const char* printerName) {
    return OnHandle(handle, [&](DriverInstance& self) { return self.Identify(type, printerName, true); });
}

// The unnamed arguments are not touched. A live instance answers kQelBadValue, a missing one
// kQelNoEntry, and the other preset entries below follow the same pattern.
QEL_EXPORT int32_t QELPreset_SelectPreset(QelInstance* handle, int32_t*, const OXUTIL_FILESPEC*,
                                          const QEL_PRESETINF*) {
    return OnHandle(handle, [](DriverInstance& self) { return self.NoPreset(); });
}

// The preset record is left as the caller passed it, so its contents mean nothing after this call.
QEL_EXPORT int32_t QELPreset_GetPresetOfIndex(QelInstance* handle, QEL_PRESETDATA*, int32_t) {
    return OnHandle(handle, [](DriverInstance& self) { return self.NoPreset(); });
}

QEL_EXPORT int32_t QELPreset_SetPresetOfIndex(QelInstance* handle, int32_t, int32_t) {
    return OnHandle(handle, [](DriverInstance& self) { return self.NoPreset(); });
}

QEL_EXPORT int32_t QELPreset_GetPresetOfPresetID(QelInstance* handle, QEL_PRESETDATA*, int32_t) {
    return OnHandle(handle, [](DriverInstance& self) { return self.NoPreset(); });
}

QEL_EXPORT int32_t QELPreset_SetPresetOfPresetID(QelInstance* handle, int32_t, int32_t) {
    return OnHandle(handle, [](DriverInstance& self) { return self.NoPreset(); });
}

// Every printer kind may be asked about; which printers are served is decided at identification.
QEL_EXPORT int32_t QEL_IsSupportedPrinter(int32_t) {
    return 1;
}
