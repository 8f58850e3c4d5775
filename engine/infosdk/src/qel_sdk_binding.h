#pragma once
// The SDK library (QELSDK.so in the system folder) bound lazily: nothing links it at build time. Each
// member function of its classes CQel and CQelPreset is looked up by its symbol name at its first use;
// when the library or the symbol is missing, the call throws the int -1, for the caller's exception
// handling to turn into a result code. The library stays bound for the rest of the process once loaded.

#include <cstdint>

#include "infosdk/qel_types.h"

namespace qel_sdk {

// Size of the SDK's CQelPreset object, in which Construct builds it.
size_t PresetObjectSize();
// CQelPreset's constructor on memory of PresetObjectSize() bytes, and its destructor, which leaves the
// memory to the caller.
void Construct(void* memory, int32_t version);
void Destroy(void* object);

// CQel's operations (link mode), called on a CQelPreset object.
int32_t PrinterSpecifies(void* object, QEL_PRINTERTYPE& type, const char* printerName);
int32_t SetToDriver(void* object);
int32_t GetDevMode(void* object, DEVMODEA* devMode, int32_t& size);
int32_t SetDevMode(void* object, const DEVMODEA* devMode);
int32_t GetPrintingInfo(void* object, QEL_PRINTINGINF& info);
int32_t PrintDialog(void* object, int& answer);
int32_t SetData(void* object, uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item);
int32_t GetData(void* object, uint8_t (&data)[kQelDataBufferSize], QEL_DATAINF& item);
int32_t GetRange(void* object, QEL_RANGEINF& range);
int32_t GetString(void* object, char (&text)[kQelTextBufferSize], int32_t kind, int32_t id);

// CQelPreset's own operations (preset mode).
int32_t PresetPrinterSpecifies(void* object, QEL_PRINTERTYPE& type, const char* printerName);
int32_t SelectPreset(void* object, int32_t& value, const OXUTIL_FILESPEC& file, const QEL_PRESETINF& preset);
int32_t GetPresetOfIndex(void* object, QEL_PRESETDATA& preset, int32_t index);
int32_t GetPresetOfPresetID(void* object, QEL_PRESETDATA& preset, int32_t presetId);
int32_t SetPresetOfIndex(void* object, int32_t first, int32_t second);
int32_t SetPresetOfPresetID(void* object, int32_t first, int32_t second);

// Forgets the bound library, so that the next use binds it again (tests change the library between cases).
void UnbindForTesting();

}  // namespace qel_sdk
