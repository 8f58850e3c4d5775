#pragma once
// The driver-control object an engine plug-in hands to the program: it reads the printer driver's own
// settings (the media a paper source allows, the driver's printing code, its texts for media and paper
// sources) through one of two routes. The information route goes through the exported link class of the
// printer-information SDK; the settings route loads the driver's settings library OXSET32.so from the
// folder of the driver's main file and calls its OXDM_ entries. Initialize tries the information route
// first; every later query uses the route that was set up.
//
// Whatever the driver hands back is outside input: range entries are read only within the record (or the
// count the driver reported), and texts only within their buffers.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/prn_engine.h"
#include "infosdk/qel_link.h"
#include "infosdk/qel_types.h"
#include "platform/module.h"

namespace engine_drv {

// File name of the driver's settings library, looked for beside the driver's main file.
inline constexpr const char* kDmLibraryName = "OXSET32.so";
// Longest printer name the driver-control object takes, its zero excluded.
inline constexpr size_t kMaxDriverPrinterName = 259;
// The driver function whose allowed values are read through the driver's function table.
inline constexpr int32_t kQelRangeFunctionId = 7;

// The information route: a preset link created with the engines' version on first use, and a copy of the
// printer-type record taken at each identification (its function table serves the three table calls).
// Every operation answers a link result code; 4 when the link cannot be created.
class CQelCtrl {
public:
    CQelCtrl();
    CQelCtrl(const CQelCtrl&) = delete;
    CQelCtrl& operator=(const CQelCtrl&) = delete;
    virtual ~CQelCtrl();

    // Identifies the printer and keeps a copy of the record whatever the result.
    int32_t PrinterSpecifies(QEL_PRINTERTYPE& type, const char (&printerName)[kQelPrinterNameSize]);
    int32_t GetPrintingInfo(QEL_PRINTINGINF& info);
    int32_t SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item);
    int32_t GetRange(QEL_RANGEINF& range);
    int32_t GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id);

    // Calls of the driver's function table; 11 when the table, the entry or its context is missing.
    int32_t CallRangeEntry(int32_t function, void* header, void** entries);
    int32_t CallStringEntry(char** text, int32_t what, int32_t form);
    int32_t CallQueryEntry(int32_t what, int32_t function, int32_t a3, int32_t a4, int32_t valueSize,
                           void* value);

private:
    bool EnsureLink();
    // The table entry and context when both exist.
    void* TableEntry(size_t index, void** context) const;

    std::unique_ptr<CQelPresetLink> link_;
    QEL_PRINTERTYPE printerType_{};
};

// The settings route: OXSET32.so with its eight entries, and the handle of an open printer.
struct CDmLibrary {
    bool loaded = false;  // true while the library is loaded with all eight entries
    platform::Module module;
    OxdmHandle handle = nullptr;  // null when closed
    OXDM_OpenFn open = nullptr;
    OXDM_DeleteDCFn deleteDC = nullptr;
    OXDM_CloseFn close = nullptr;
    OXDM_SetDataFn setData = nullptr;
    OXDM_GetDataFn getData = nullptr;
    OXDM_GetRangeFn getRange = nullptr;
    OXDM_GetDevModeFn getDevMode = nullptr;
    OXDM_CreateDCFn createDC = nullptr;

    CDmLibrary() = default;
    CDmLibrary(const CDmLibrary&) = delete;
    CDmLibrary& operator=(const CDmLibrary&) = delete;
    ~CDmLibrary() { Release(); }

    // Loads the library found for the printer and binds all eight entries; false (nothing left loaded)
    // when any is missing.
    bool Load(const char* printerName);
    // OXSET32.so in the folder of the printer driver's main file; empty (not found) when the driver's
    // file cannot be had.
    static std::filesystem::path GetLibraryPath(const char* printerName);
    // Opens a handle; a failure frees the library.
    bool Open(const char* printerName, const char* portName);
    void Close();
    // true when the library is loaded and the entry answers 0.
    bool SetData(int32_t item, int32_t value);
    bool GetData(int32_t item, void* record);
    bool GetRange(int32_t item, void* record);
    // Closes an open handle and frees the library.
    void Release();
};

// The driver-control object of every engine plug-in. All answers are 16-bit 0 or 1; the list and text
// handed out stay owned by the object until the next call of the same operation or Terminate.
class CDrvCtrl : public ::CDrvCtrl {
public:
    CDrvCtrl() = default;
    CDrvCtrl(const CDrvCtrl&) = delete;
    CDrvCtrl& operator=(const CDrvCtrl&) = delete;
    ~CDrvCtrl() override;

    Bool16 Initialize(const char* printerName) override;
    Bool16 Terminate() override;
    Bool16 GetItemValueList(uint16_t value, uint16_t* count, uint16_t** values) override;
    Bool16 IsDriverCode11() override;
    Bool16 GetItemString(uint16_t kind, uint16_t id, uint16_t* length, char** text) override;
    Bool16 InitQel() override;
    Bool16 InitDm() override;
    Bool16 GetItemValueListQel(uint16_t value, uint16_t* count, uint16_t** values) override;
    Bool16 GetItemValueListDm(uint16_t value, uint16_t* count, uint16_t** values) override;
    Bool16 IsDriverCode11Qel() override;
    Bool16 IsDriverCode11Dm() override;
    Bool16 GetItemStringQel(uint16_t kind, uint16_t id, uint16_t* length, char** text) override;
    Bool16 GetItemStringDm(uint16_t kind, uint16_t id, uint16_t* length, char** text) override;
    Bool16 QueryQelFunction(uint16_t functionId) override;
    Bool16 OpenDm(const char* printerName) override;
    Bool16 CloseDm() override;

private:
    void ReleaseDm();
    // Hands out a list or text the object keeps until the next call of the same kind.
    Bool16 KeepList(std::unique_ptr<uint16_t[]> list, uint16_t count, uint16_t* countOut, uint16_t** out);
    Bool16 KeepText(std::unique_ptr<char[]> text, uint16_t length, uint16_t* lengthOut, char** out);

    std::unique_ptr<CQelCtrl> qel_;
    std::unique_ptr<CDmLibrary> dm_;
    char printerName_[kMaxDriverPrinterName + 1] = {};
    std::unique_ptr<uint16_t[]> valueList_;
    std::unique_ptr<char[]> text_;
};

}  // namespace engine_drv
