#pragma once
// The records and entry points through which the engine reaches a printer driver's own settings: the
// driver-side information library (twenty entries), the SDK library's classes (qel_sdk.h), the driver's
// function table, and the driver-settings library (eight OXDM_ entries). The libraries behind them are the
// printer maker's; this system only passes the records on and reads the fields declared by name here.
// Records keep their field order; pointers have the machine's width.

#include <cstddef>
#include <cstdint>

// Result codes shared by the link classes and the libraries behind them.
inline constexpr int32_t kQelSuccess = 0;
inline constexpr int32_t kQelNoMemory = 4;  // also: no implementation object
inline constexpr int32_t kQelBadMode = 5;
inline constexpr int32_t kQelNoEntry = 8;  // no library, instance or entry point for the call
inline constexpr int32_t kQelLoadFailed = 9;
inline constexpr int32_t kQelMissingEntry = 10;  // also: the system folder cannot be read
inline constexpr int32_t kQelNotSupported = 11;  // printer not supported
inline constexpr int32_t kQelException = 100;

// Interface version handed to the libraries: the default, and what the engine plug-ins pass.
inline constexpr int32_t kQelDefaultVersion = 100;
inline constexpr int32_t kQelEngineVersion = 800;

// A printer driver's device settings, passed through unread.
struct DEVMODEA {
    char dmDeviceName[32];
    uint16_t dmSpecVersion;
    uint16_t dmDriverVersion;
    uint16_t dmSize;         // bytes of this public part
    uint16_t dmDriverExtra;  // private bytes that follow it
    uint32_t dmFields;
};

// The driver's function table: entry 0 is a context value, entries 1, 12 and 23 functions that take it.
inline constexpr size_t kQelFunctionTableSize = 24;
inline constexpr size_t kQelFunctionContext = 0;
inline constexpr size_t kQelFunctionPath = 1;
inline constexpr size_t kQelFunctionRange = 12;
inline constexpr size_t kQelFunctionQuery = 23;
struct QEL_FUNCTIONTABLE {
    void* entries[kQelFunctionTableSize];
};
// Entry 1: a text of the driver (function 1 with 3: the communication library's path) through *text.
using QelPathFunction = int32_t (*)(char** text, void* context, int32_t what, int32_t form);
// Entry 12: the allowed values of a setting: fills the range header and points *entries at its entries.
using QelRangeFunction = int32_t (*)(int32_t function, void* header, void** entries, void* context);
// Entry 23: whether the driver offers a function (0 when it does); *value is the driver's own.
using QelQueryFunction = int32_t (*)(int32_t what, int32_t function, int32_t a3, int32_t a4,
                                     int32_t valueSize, void* value, void* context);

struct QEL_PRINTERTYPE {
    uint8_t identity[28];              // the serving library's own identification data
    QEL_FUNCTIONTABLE* functionTable;  // null when the driver offers none
    uint8_t reserved[108];
};

inline constexpr size_t kQelDriverCodeSize = 16;
struct QEL_PRINTINGINF {
    uint8_t reserved0[572];
    char driverCode[kQelDriverCodeSize];  // zero-terminated hexadecimal number: the driver's printing code
    uint8_t reserved1[372];
};

inline constexpr size_t kQelDataBufferSize = 1024;
inline constexpr size_t kQelTextBufferSize = 256;
inline constexpr size_t kQelPrinterNameSize = 512;
struct QEL_DATAINF {
    int32_t value;  // the setting's value
    int32_t count;  // the system passes 1
    uint8_t reserved[1064];
};

struct QEL_RANGEHEADER {
    int32_t item;
    int32_t count;  // number of entries that follow
    uint8_t reserved[20];
};
struct QEL_RANGEENTRY {
    uint16_t id;  // the value
    uint16_t reserved0;
    int32_t flag;  // non-zero: the value is allowed
    uint8_t reserved1[20];
};
inline constexpr size_t kQelRangeEntries = 96;  // as many as fit the record
struct QEL_RANGEINF {
    uint8_t reserved0[7616];
    QEL_RANGEHEADER header;
    QEL_RANGEENTRY entries[kQelRangeEntries];
    uint8_t reserved1[4];
};

// Preset records: passed through only.
struct QEL_PRESETDATA {
    int32_t presetId;
    char name[256];
    uint8_t data[1024];
};
struct QEL_PRESETINF {
    int32_t kind;
    uint8_t data[252];
};
struct OXUTIL_FILESPEC {
    char path[1024];
};

// Text kinds of QEL_GetString.
inline constexpr int32_t kQelTextPaperSource = 1;
inline constexpr int32_t kQelTextMedia = 3;

// The driver-side information library's entry points, in binding order. Each but the last takes the
// address of the caller's instance handle first.
using QelInstance = void*;
using QEL_CreateInstanceFn = int32_t (*)(QelInstance*, int32_t version);
using QEL_DisposeInstanceFn = int32_t (*)(QelInstance*);
using QEL_PrinterSpecifiesFn = int32_t (*)(QelInstance*, QEL_PRINTERTYPE*, const char* printerName);
using QEL_SetToDriverFn = int32_t (*)(QelInstance*);
using QEL_GetDevModeFn = int32_t (*)(QelInstance*, DEVMODEA*, int32_t* size);
using QEL_SetDevModeFn = int32_t (*)(QelInstance*, const DEVMODEA*);
using QEL_GetPrintingInfoFn = int32_t (*)(QelInstance*, QEL_PRINTINGINF*);
using QEL_PrintDialogFn = int32_t (*)(QelInstance*, int* answer);
using QEL_SetDataFn = int32_t (*)(QelInstance*, uint8_t* data, const QEL_DATAINF*);
using QEL_GetDataFn = int32_t (*)(QelInstance*, uint8_t* data, QEL_DATAINF*);
using QEL_GetRangeFn = int32_t (*)(QelInstance*, QEL_RANGEINF*);
using QEL_GetStringFn = int32_t (*)(QelInstance*, char* text, int32_t kind, int32_t id);
using QELPreset_CreateInstanceFn = int32_t (*)(QelInstance*, int32_t version);
using QELPreset_PrinterSpecifiesFn = int32_t (*)(QelInstance*, QEL_PRINTERTYPE*, const char* printerName);
using QELPreset_SelectPresetFn = int32_t (*)(QelInstance*, int32_t* value, const OXUTIL_FILESPEC*,
                                             const QEL_PRESETINF*);
using QELPreset_GetPresetOfIndexFn = int32_t (*)(QelInstance*, QEL_PRESETDATA*, int32_t index);
using QELPreset_SetPresetOfIndexFn = int32_t (*)(QelInstance*, int32_t, int32_t);
using QELPreset_GetPresetOfPresetIDFn = int32_t (*)(QelInstance*, QEL_PRESETDATA*, int32_t presetId);
using QELPreset_SetPresetOfPresetIDFn = int32_t (*)(QelInstance*, int32_t, int32_t);
using QEL_IsSupportedPrinterFn = int32_t (*)(int32_t);

// The driver-settings library: its handle, entry points, items and item records.
using OxdmHandle = void*;
using OXDM_OpenFn = int32_t (*)(const char* printerName, const char* portName, int32_t, int32_t,
                                OxdmHandle* handle);
using OXDM_CloseFn = int32_t (*)(OxdmHandle);
using OXDM_SetDataFn = int32_t (*)(OxdmHandle, int32_t item, int32_t value);
using OXDM_GetDataFn = int32_t (*)(OxdmHandle, int32_t item, void* record);
using OXDM_GetRangeFn = int32_t (*)(OxdmHandle, int32_t item, void* record);
using OXDM_GetDevModeFn = int32_t (*)(OxdmHandle, DEVMODEA*, int32_t* size);
using OXDM_CreateDCFn = void* (*)(OxdmHandle);
using OXDM_DeleteDCFn = int32_t (*)(OxdmHandle, void* dc);

inline constexpr int32_t kOxdmItemPaperSource = 40;  // SetData: the paper source the next range is for
inline constexpr int32_t kOxdmItemMediaRange = 60;   // GetRange: the media ids the paper source allows
inline constexpr int32_t kOxdmItemString = 213;      // GetData: a text of the driver
inline constexpr int32_t kOxdmItemDriverCode = 217;  // GetData: the driver's printing code

struct OXDM_RANGE {
    uint16_t count;        // filled
    uint16_t elementSize;  // the caller sets 2
    void* values;          // null to learn the count
};
struct OXDM_DRIVERCODE {
    int32_t request;  // the caller sets 1
    uint8_t reserved0[20];
    uint8_t code;  // the driver's printing code
    uint8_t reserved1[19];
};
inline constexpr int32_t kOxdmTextPaperSource = 2;
inline constexpr int32_t kOxdmTextMedia = 3;
struct OXDM_STRING {
    int32_t reserved0;
    int32_t reserved1;
    int32_t size;  // bytes of the text with its zero; filled by the first call
    int32_t kind;  // kOxdmTextPaperSource or kOxdmTextMedia
    int32_t id;
    char* text;  // null to learn the size
};
