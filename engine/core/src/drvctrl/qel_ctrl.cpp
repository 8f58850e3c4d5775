// The information route: the SDK's preset link and the driver's function table.

#include <cstring>
#include <new>

#include "engine_core/drv_ctrl.h"

namespace engine_drv {

CQelCtrl::CQelCtrl() = default;

CQelCtrl::~CQelCtrl() = default;

// Makes the link on first need and keeps it for later calls. A failed allocation leaves link_
// null, so the caller returns kQelNoMemory and the next call tries again.
bool CQelCtrl::EnsureLink() {
    if (!link_) link_.reset(new (std::nothrow) CQelPresetLink(kQelEngineVersion));
    return link_ != nullptr;
}

int32_t CQelCtrl::PrinterSpecifies(QEL_PRINTERTYPE& type, const char (&printerName)[kQelPrinterNameSize]) {
    if (!EnsureLink()) return kQelNoMemory;
    const int32_t result = link_->QEL_PrinterSpecifies(type, printerName);
    // Copied after the link call so that the kept type has whatever the link put into the
    // caller's; TableEntry reads the function table from this copy.
    printerType_ = type;
    return result;
}

int32_t CQelCtrl::GetPrintingInfo(QEL_PRINTINGINF& info) {
    if (!EnsureLink()) return kQelNoMemory;
    return link_->QEL_GetPrintingInfo(info);
}

int32_t CQelCtrl::SetData(uint8_t (&data)[kQelDataBufferSize], const QEL_DATAINF& item) {
    if (!EnsureLink()) return kQelNoMemory;
    return link_->QEL_SetData(data, item);
}

int32_t CQelCtrl::GetRange(QEL_RANGEINF& range) {
    if (!EnsureLink()) return kQelNoMemory;
    return link_->QEL_GetRange(range);
}

int32_t CQelCtrl::GetString(char (&text)[kQelTextBufferSize], int32_t kind, int32_t id) {
    if (!EnsureLink()) return kQelNoMemory;
    return link_->QEL_GetString(text, kind, id);
}

// Looks up one driver function together with the context it must be given. Without a table it
// returns null and leaves *context alone, which is why the callers start theirs at null.
void* CQelCtrl::TableEntry(size_t index, void** context) const {
    const QEL_FUNCTIONTABLE* table = printerType_.functionTable;
    if (table == nullptr) return nullptr;
    *context = table->entries[kQelFunctionContext];
    // An entry without a context counts as missing, so the callers answer kQelNotSupported instead
    // of calling it.
    return *context != nullptr ? table->entries[index] : nullptr;
}

int32_t CQelCtrl::CallRangeEntry(int32_t function, void* header, void** entries) {
    if (!EnsureLink()) return kQelNoMemory;
    void* context = nullptr;
    // The index and the function type belong together: the table holds untyped pointers, so a
    // wrong pairing would compile and then call with the wrong arguments.
    const auto entry = reinterpret_cast<QelRangeFunction>(TableEntry(kQelFunctionRange, &context));
    return entry != nullptr ? entry(function, header, entries, context) : kQelNotSupported;
}

// Works like CallRangeEntry, but this entry takes the context second, not last.
int32_t CQelCtrl::CallStringEntry(char** text, int32_t what, int32_t form) {
    if (!EnsureLink()) return kQelNoMemory;
    void* context = nullptr;
    const auto entry = reinterpret_cast<QelPathFunction>(TableEntry(kQelFunctionPath, &context));
    return entry != nullptr ? entry(text, context, what, form) : kQelNotSupported;
}

// Passes a3 and a4 through unchanged; value must have room for what valueSize announces.
int32_t CQelCtrl::CallQueryEntry(int32_t what, int32_t function, int32_t a3, int32_t a4, int32_t valueSize,
                                 void* value) {
    if (!EnsureLink()) return kQelNoMemory;
    void* context = nullptr;
    const auto entry = reinterpret_cast<QelQueryFunction>(TableEntry(kQelFunctionQuery, &context));
    return entry != nullptr ? entry(what, function, a3, a4, valueSize, value, context) : kQelNotSupported;
}

}  // namespace engine_drv
