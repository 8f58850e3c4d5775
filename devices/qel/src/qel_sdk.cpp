// The SDK library's classes CQel and CQelPreset: each object owns one instance of the driver's settings.

#include "infosdk/qel_sdk.h"

#include <new>
#include <utility>

#include "driver_instance.h"
#include "entry_guard.h"

using qel::DriverInstance;

// Throws rather than leaving a null state_, so a constructed object starts with an instance. The
// destructor does not run after this throw, and there is nothing to free.
CQel::CQel(int32_t version) : version_(version) {
    state_ = qel::NewInstance(version, "QELSDK");
    if (state_ == nullptr) throw std::bad_alloc();
}

// The instance belongs to this object alone and ends with it; CQelPreset adds no cleanup of its
// own.
CQel::~CQel() {
    qel::DeleteInstance(state_);
}

// The reference is passed on as an address, so Identify gets a non-null record here, unlike
// through the C entry. This call opens the printer and so comes before those that read settings.
int32_t CQel::QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return qel::WithInstance(state_,
                             [&](DriverInstance& self) { return self.Identify(&type, printerName, false); });
}

int32_t CQel::QEL_SetToDriver() {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.SetToDriver(); });
}

int32_t CQel::QEL_GetDevMode(DEVMODEA* devMode, int32_t& size) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.GetDevMode(devMode, &size); });
}

// The one argument here that may be null; that gives kQelBadValue.
int32_t CQel::QEL_SetDevMode(const DEVMODEA* devMode) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.SetDevMode(devMode); });
}

int32_t CQel::QEL_GetPrintingInfo(QEL_PRINTINGINF& info) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.GetPrintingInfo(&info); });
}

int32_t CQel::QEL_PrintDialog(int& answer) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.PrintDialog(&answer); });
}

// The buffer is unnamed and stays untouched. The item's value is taken as a paper source id, which
// later QEL_GetRange calls are answered for.
int32_t CQel::QEL_SetData(uint8_t (&)[kQelDataBufferSize], const QEL_DATAINF& item) {
    return qel::WithInstance(state_,
                             [&](DriverInstance& self) { return self.SelectPaperSource(item.value); });
}

int32_t CQel::QEL_GetData(uint8_t (&)[kQelDataBufferSize], QEL_DATAINF& item) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.GetData(&item); });
}

int32_t CQel::QEL_GetRange(QEL_RANGEINF& range) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.GetRange(&range); });
}

// Taking the array by reference lets the compiler hold callers to kQelTextBufferSize, a check the
// plain pointer of GetString cannot make.
int32_t CQel::QEL_GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    return qel::WithInstance(state_, [&](DriverInstance& self) { return self.GetString(text, kind, id); });
}

CQelPreset::CQelPreset(int32_t version) : CQel(version) {}

CQelPreset::~CQelPreset() = default;

// Differs from the base method only in the true passed as the preset flag; it works on the same
// state_ that the CQel constructor made.
int32_t CQelPreset::QEL_PrinterSpecifies(QEL_PRINTERTYPE& type, const char* printerName) {
    return qel::WithInstance(state_,
                             [&](DriverInstance& self) { return self.Identify(&type, printerName, true); });
}

int32_t CQelPreset::QEL_SelectPreset(int32_t&, const OXUTIL_FILESPEC&, const QEL_PRESETINF&) {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.NoPreset(); });
}

// The record is not filled, so callers must look at the result before using it.
int32_t CQelPreset::QEL_GetPresetOfIndex(QEL_PRESETDATA&, int32_t) {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.NoPreset(); });
}

int32_t CQelPreset::QEL_GetPresetOfPresetID(QEL_PRESETDATA&, int32_t) {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.NoPreset(); });
}

int32_t CQelPreset::QEL_SetPresetOfIndex(int32_t, int32_t) {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.NoPreset(); });
}

int32_t CQelPreset::QEL_SetPresetOfPresetID(int32_t, int32_t) {
    return qel::WithInstance(state_, [](DriverInstance& self) { return self.NoPreset(); });
}
