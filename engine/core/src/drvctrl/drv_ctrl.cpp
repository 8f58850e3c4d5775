// The driver-control object: picks a route to the printer driver's settings and answers the program's
// questions through it.

#include "engine_core/drv_ctrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/spooler.h"

namespace engine_drv {
namespace {

// The program's kinds of driver texts.
constexpr uint16_t kPaperSourceKind = 0;
constexpr uint16_t kMediaKind = 1;
// The driver's printing code for its second black ink.
constexpr uint8_t kDriverCode11 = 11;
// Lists and texts are handed out with a 16-bit count or length.
constexpr size_t kMaxHandedOut = 0xFFFF;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hexadecimal number at the start of a text field (spaces before it skipped), read no further than
// the field, whether or not the driver ended the text with a zero. Only its low 8 bits matter.
uint8_t ReadHexCode(const char* field, size_t size) {
    size_t at = 0;
    while (at < size && field[at] != '\0' && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
    uint32_t value = 0;
    for (; at < size && HexDigit(field[at]) >= 0; ++at) value = (value << 4) | HexDigit(field[at]);
    return static_cast<uint8_t>(value);
}

// Closes the settings handle when a query ends, on every path.
class DmQueryScope {
public:
    explicit DmQueryScope(CDrvCtrl& control) : control_(control) {}
    ~DmQueryScope() { control_.CloseDm(); }
    DmQueryScope(const DmQueryScope&) = delete;
    DmQueryScope& operator=(const DmQueryScope&) = delete;

private:
    CDrvCtrl& control_;
};

}  // namespace

CDrvCtrl::~CDrvCtrl() {
    Terminate();
}

Bool16 CDrvCtrl::Initialize(const char* printerName) {
    if (printerName == nullptr || printerName[0] == '\0') return kFalse;
    const size_t length = strnlen(printerName, kMaxDriverPrinterName + 1);
    if (length > kMaxDriverPrinterName) return kFalse;
    std::memset(printerName_, 0, sizeof printerName_);
    std::memcpy(printerName_, printerName, length);
    if (InitQel() == kTrue) return kTrue;
    return InitDm();
}

Bool16 CDrvCtrl::Terminate() {
    qel_.reset();
    ReleaseDm();
    valueList_.reset();
    text_.reset();
    return kTrue;
}

Bool16 CDrvCtrl::GetItemValueList(uint16_t value, uint16_t* count, uint16_t** values) {
    if (qel_) return GetItemValueListQel(value, count, values);
    if (dm_) return GetItemValueListDm(value, count, values);
    return kFalse;
}

Bool16 CDrvCtrl::IsDriverCode11() {
    if (qel_) return IsDriverCode11Qel();
    if (dm_) return IsDriverCode11Dm();
    return kFalse;
}

Bool16 CDrvCtrl::GetItemString(uint16_t kind, uint16_t id, uint16_t* length, char** text) {
    if (qel_) return GetItemStringQel(kind, id, length, text);
    if (dm_) return GetItemStringDm(kind, id, length, text);
    return kFalse;
}

Bool16 CDrvCtrl::InitQel() {
    qel_.reset(new (std::nothrow) CQelCtrl);
    if (!qel_) return kFalse;
    char name[kQelPrinterNameSize] = {};
    std::memcpy(name, printerName_, sizeof printerName_);
    QEL_PRINTERTYPE type{};
    if (qel_->PrinterSpecifies(type, name) == kQelSuccess) return kTrue;
    qel_.reset();
    return kFalse;
}

Bool16 CDrvCtrl::InitDm() {
    ReleaseDm();
    dm_.reset(new (std::nothrow) CDmLibrary);
    if (!dm_) return kFalse;
    // A library that does not load leaves the object in place: its queries answer 0.
    if (!dm_->Load(printerName_)) return kFalse;
    if (OpenDm(printerName_) == kTrue) {
        CloseDm();
        return kTrue;
    }
    ReleaseDm();
    return kFalse;
}

void CDrvCtrl::ReleaseDm() {
    if (dm_) dm_->Release();
    dm_.reset();
}

Bool16 CDrvCtrl::KeepList(std::unique_ptr<uint16_t[]> list, uint16_t count, uint16_t* countOut,
                          uint16_t** out) {
    valueList_ = std::move(list);
    *countOut = count;
    *out = valueList_.get();
    return kTrue;
}

Bool16 CDrvCtrl::KeepText(std::unique_ptr<char[]> text, uint16_t length, uint16_t* lengthOut, char** out) {
    text_ = std::move(text);
    *lengthOut = length;
    *out = text_.get();
    return kTrue;
}

Bool16 CDrvCtrl::GetItemValueListQel(uint16_t value, uint16_t* count, uint16_t** values) {
    valueList_.reset();
    if (!qel_ || count == nullptr || values == nullptr) return kFalse;

    uint8_t data[kQelDataBufferSize] = {};
    QEL_DATAINF item{};
    item.value = static_cast<int16_t>(value);
    item.count = 1;
    if (qel_->SetData(data, item) != kQelSuccess) return kFalse;

    // The driver's own range call when its table offers one; else the SDK's range record. Entries are
    // read no further than the count the driver reported, and never past the end of the record.
    QEL_RANGEHEADER header{};
    void* tableEntries = nullptr;
    const QEL_RANGEENTRY* entries = nullptr;
    size_t available = 0;
    std::unique_ptr<QEL_RANGEINF> range;
    if (QueryQelFunction(kQelRangeFunctionId) == kTrue &&
        qel_->CallRangeEntry(kQelRangeFunctionId, &header, &tableEntries) == kQelSuccess &&
        (header.count <= 0 || tableEntries != nullptr)) {
        entries = static_cast<const QEL_RANGEENTRY*>(tableEntries);
        available = std::min<size_t>(std::max(header.count, 0), kMaxHandedOut);
    } else {
        range.reset(new (std::nothrow) QEL_RANGEINF{});
        if (!range || qel_->GetRange(*range) != kQelSuccess) return kFalse;
        entries = range->entries;
        available = std::min<size_t>(std::max(range->header.count, 0), kQelRangeEntries);
    }

    const auto allowed = [](const QEL_RANGEENTRY& entry) { return entry.flag != 0; };
    const size_t flagged = std::count_if(entries, entries + available, allowed);
    std::unique_ptr<uint16_t[]> list(new (std::nothrow) uint16_t[flagged]);
    if (!list) return kFalse;
    size_t at = 0;
    for (size_t n = 0; n < available; ++n) {
        if (allowed(entries[n])) list[at++] = entries[n].id;
    }
    return KeepList(std::move(list), static_cast<uint16_t>(flagged), count, values);
}

Bool16 CDrvCtrl::GetItemValueListDm(uint16_t value, uint16_t* count, uint16_t** values) {
    valueList_.reset();
    if (count == nullptr || values == nullptr) return kFalse;
    if (CloseDm() != kTrue || OpenDm(printerName_) != kTrue) return kFalse;
    const DmQueryScope scope(*this);

    // A range read for another paper source than the one asked about would be a wrong answer.
    if (!dm_->SetData(kOxdmItemPaperSource, value)) return kFalse;
    OXDM_RANGE record{0, sizeof(uint16_t), nullptr};
    dm_->GetRange(kOxdmItemMediaRange, &record);
    const uint16_t expected = record.count;
    std::unique_ptr<uint16_t[]> list(new (std::nothrow) uint16_t[expected]);
    if (!list) return kFalse;
    // A paper source that allows no media has an empty list.
    if (expected == 0) return KeepList(std::move(list), 0, count, values);

    record.elementSize = sizeof(uint16_t);
    record.values = list.get();
    if (!dm_->GetRange(kOxdmItemMediaRange, &record)) return kFalse;
    return KeepList(std::move(list), std::min(record.count, expected), count, values);
}

Bool16 CDrvCtrl::IsDriverCode11Qel() {
    if (!qel_) return kFalse;
    QEL_PRINTINGINF info{};
    if (qel_->GetPrintingInfo(info) != kQelSuccess) return kFalse;
    return ReadHexCode(info.driverCode, sizeof info.driverCode) == kDriverCode11 ? kTrue : kFalse;
}

Bool16 CDrvCtrl::IsDriverCode11Dm() {
    if (CloseDm() != kTrue || OpenDm(printerName_) != kTrue) return kFalse;
    const DmQueryScope scope(*this);
    OXDM_DRIVERCODE record{};
    record.request = 1;
    dm_->GetData(kOxdmItemDriverCode, &record);
    return record.code == kDriverCode11 ? kTrue : kFalse;
}

Bool16 CDrvCtrl::GetItemStringQel(uint16_t kind, uint16_t id, uint16_t* length, char** text) {
    text_.reset();
    if (!qel_ || length == nullptr || text == nullptr) return kFalse;
    if (kind != kPaperSourceKind && kind != kMediaKind) return kFalse;
    char buffer[kQelTextBufferSize] = {};
    if (qel_->GetString(buffer, kind == kPaperSourceKind ? kQelTextPaperSource : kQelTextMedia, id) !=
        kQelSuccess)
        return kFalse;
    // A text that fills the whole buffer without a zero is taken as it stands and given its zero here.
    const size_t size = strnlen(buffer, sizeof buffer);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size + 1]);
    if (!copy) return kFalse;
    std::memcpy(copy.get(), buffer, size);
    copy[size] = '\0';
    return KeepText(std::move(copy), static_cast<uint16_t>(size + 1), length, text);
}

Bool16 CDrvCtrl::GetItemStringDm(uint16_t kind, uint16_t id, uint16_t* length, char** text) {
    text_.reset();
    if (length == nullptr || text == nullptr) return kFalse;
    if (kind != kPaperSourceKind && kind != kMediaKind) return kFalse;
    if (CloseDm() != kTrue || OpenDm(printerName_) != kTrue) return kFalse;
    const DmQueryScope scope(*this);

    OXDM_STRING record{};
    record.kind = kind == kPaperSourceKind ? kOxdmTextPaperSource : kOxdmTextMedia;
    record.id = id;
    dm_->GetData(kOxdmItemString, &record);
    const int32_t size = record.size;
    if (size <= 0 || static_cast<size_t>(size) > kMaxHandedOut) return kFalse;
    // One byte more than the driver asked for, always zero, so the text ends inside the buffer whatever
    // the driver writes into its size.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(size) + 1]());
    if (!buffer) return kFalse;
    record.size = size;
    record.text = buffer.get();
    if (!dm_->GetData(kOxdmItemString, &record)) return kFalse;
    return KeepText(std::move(buffer), static_cast<uint16_t>(size), length, text);
}

Bool16 CDrvCtrl::QueryQelFunction(uint16_t functionId) {
    if (!qel_) return kFalse;
    int32_t value = 0;
    return qel_->CallQueryEntry(1, functionId, 0, 0, sizeof value, &value) == kQelSuccess ? kTrue : kFalse;
}

Bool16 CDrvCtrl::OpenDm(const char* printerName) {
    namespace spooler = platform::spooler;
    if (!dm_ || printerName == nullptr) return kFalse;
    std::string portName;
    {
        spooler::Printer printer;
        spooler::PrinterInfo info;
        if (spooler::OpenPrinter(printerName, printer) != spooler::kSuccess ||
            spooler::GetPrinterInfo(printer, info) != spooler::kSuccess)
            return kFalse;
        portName = info.portName;
    }
    return dm_->Open(printerName, portName.c_str()) ? kTrue : kFalse;
}

Bool16 CDrvCtrl::CloseDm() {
    if (!dm_) return kFalse;
    dm_->Close();
    return dm_->loaded ? kTrue : kFalse;
}

}  // namespace engine_drv
