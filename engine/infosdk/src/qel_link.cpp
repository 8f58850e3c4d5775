// The exported link objects: fronts that share one implementation between copies, turn a missing
// implementation into 4 and keep every exception inside the library.

#include "infosdk/qel_link.h"

#include <new>

#include "qel_link_internal.h"

namespace {

// A new implementation in the given mode; null when it cannot be created.
CQelLinkInternal* NewImplementation(int32_t version, int32_t mode) {
    // Declared outside the try so that the catch can delete it when SetMode throws after the
    // creation; when the creation itself throws it is still null, and deleting null does nothing.
    CQelLinkInternal* implementation = nullptr;
    try {
        implementation = CreateLinkInternal(version);
        // The mode must be in place before a printer is specified, because the module's instance
        // is created by it. Only 1 and 2 are accepted, and the constructors pass these constants.
        implementation->SetMode(mode);
        return implementation;
    } catch (...) {
        delete implementation;
        return nullptr;
    }
}

// Lets go of one reference; the last one deletes the implementation, which releases its module.
void Release(CQelLinkInternal* implementation) noexcept {
    // The count starts at 1 for the creator. With one copy it is 2: the first release leaves 1 and
    // returns here, the second reaches 0 and goes on to the delete.
    if (implementation == nullptr || !implementation->ReleaseReference()) return;
    try {
        delete implementation;
    } catch (...) {
    }
}

// Hands back the pointer it was given, so it can stand in an initializer or an assignment. A null
// passes through, and a copy of an object without an implementation therefore answers 4 as well.
CQelLinkInternal* Share(CQelLinkInternal* implementation) {
    if (implementation != nullptr) implementation->AddReference();
    return implementation;
}

// Runs an operation of the implementation: 4 without one, 100 when something below throws.
template <typename Operation>
int32_t Forward(CQelLinkInternal* implementation, Operation operation) {
    if (implementation == nullptr) return kQelNoMemory;
    try {
        return operation(*implementation);
    } catch (...) {
        return kQelException;
    }
}

}  // namespace

// ---- CQelLink ----

CQelLink::CQelLink(int32_t version)
    : implementation_(NewImplementation(version, kQelLinkCall)), version_(version) {}

// No second module is loaded for a copy: a printer specified through either object is the one both
// then work with.
CQelLink::CQelLink(const CQelLink& other) : implementation_(Share(other.implementation_)), version_(other.version_) {}

CQelLink& CQelLink::operator=(const CQelLink& other) {
    if (this != &other) {
        // The old pointer is held until the new one is in place. If both objects already share an
        // implementation, a count of 2 goes to 3 and back to 2, and nothing is deleted.
        CQelLinkInternal* previous = implementation_;
        implementation_ = Share(other.implementation_);
        version_ = other.version_;
        Release(previous);
    }
    return *this;
}

CQelLink::~CQelLink() { Release(implementation_); }

// Has to come before the other operations: the module is chosen and loaded here, and until one is
// in place they answer 8.
int32_t CQelLink::QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.PrinterSpecifies(type, printerName); });
}

int32_t CQelLink::QEL_SetToDriver() {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.SetToDriver(); });
}

// Neither the pointer nor the size is checked at this level; both go on as the caller gave them.
int32_t CQelLink::QEL_GetDevMode(DEVMODEA* devMode, int32_t& size) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetDevMode(devMode, size); });
}

int32_t CQelLink::QEL_SetDevMode(const DEVMODEA* devMode) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.SetDevMode(devMode); });
}

int32_t CQelLink::QEL_GetPrintingInfo(QEL_PRINTINGINF& info) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetPrintingInfo(info); });
}

int32_t CQelLink::QEL_PrintDialog(int& answer) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.PrintDialog(answer); });
}

int32_t CQelLink::QEL_SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.SetData(data, item); });
}

int32_t CQelLink::QEL_GetData(uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetData(data, item); });
}

int32_t CQelLink::QEL_GetRange(QEL_RANGEINF& range) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetRange(range); });
}

int32_t CQelLink::QEL_GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetString(text, kind, id); });
}

// ---- CQelPresetLink ----

CQelPresetLink::CQelPresetLink(int32_t version) : CQelLink(version) {
    // The base constructor has already tried in link mode. A failure there gets one more attempt,
    // this time directly in preset mode.
    if (implementation_ == nullptr) implementation_ = NewImplementation(version, kQelPresetCall);
    // Turns the base's link mode into preset mode. This is early enough, since no module exists
    // until the first QEL_PrinterSpecifies.
    if (implementation_ != nullptr) implementation_->SetMode(kQelPresetCall);
}

// The mode belongs to the shared implementation, so a copy is in preset mode without setting it
// again.
CQelPresetLink::CQelPresetLink(const CQelPresetLink& other) : CQelLink(other), reserved_(other.reserved_) {}

CQelPresetLink& CQelPresetLink::operator=(const CQelPresetLink& other) {
    CQelLink::operator=(other);
    reserved_ = other.reserved_;
    return *this;
}

CQelPresetLink::~CQelPresetLink() = default;

// Differs from the base operation only in the call kind, 2 instead of 1. The choice of library and
// the module are the same.
int32_t CQelPresetLink::QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return Forward(implementation_,
                   [&](CQelLinkInternal& impl) { return impl.PresetPrinterSpecifies(type, printerName); });
}

int32_t CQelPresetLink::QEL_SelectPreset(int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.SelectPreset(value, file, preset); });
}

int32_t CQelPresetLink::QEL_GetPresetOfIndex(QEL_PRESETDATA& preset, int32_t index) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.GetPresetOfIndex(preset, index); });
}

int32_t CQelPresetLink::QEL_GetPresetOfPresetID(QEL_PRESETDATA& preset, int32_t presetId) {
    return Forward(implementation_,
                   [&](CQelLinkInternal& impl) { return impl.GetPresetOfPresetID(preset, presetId); });
}

int32_t CQelPresetLink::QEL_SetPresetOfIndex(int32_t first, int32_t second) {
    return Forward(implementation_, [&](CQelLinkInternal& impl) { return impl.SetPresetOfIndex(first, second); });
}

int32_t CQelPresetLink::QEL_SetPresetOfPresetID(int32_t first, int32_t second) {
    return Forward(implementation_,
                   [&](CQelLinkInternal& impl) { return impl.SetPresetOfPresetID(first, second); });
}
