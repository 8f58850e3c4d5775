#include <cstring>

#include "simulated_engine.h"

namespace simulated_engine {
namespace {

// The longest printer name the object keeps.
constexpr size_t kMaxPrinterName = 259;

}  // namespace

Bool16 DriverControl::Initialize(const char* printerName) {
    if (printerName == nullptr) return kFalse;
    printerName_.assign(printerName, strnlen(printerName, kMaxPrinterName));
    open_ = true;
    return kTrue;
}

Bool16 DriverControl::Terminate() {
    open_ = false;
    printerName_.clear();
    return kTrue;
}

// The simulated driver keeps no settings: no media lists, names or black-ink code.
Bool16 DriverControl::GetItemValueList(uint16_t, uint16_t*, uint16_t**) {
    return kFalse;
}

Bool16 DriverControl::IsDriverCode11() {
    return kFalse;
}

Bool16 DriverControl::GetItemString(uint16_t, uint16_t, uint16_t*, char**) {
    return kFalse;
}

// The two routes to real driver settings do not exist here.
Bool16 DriverControl::InitQel() {
    return kFalse;
}

Bool16 DriverControl::InitDm() {
    return kFalse;
}

Bool16 DriverControl::GetItemValueListQel(uint16_t, uint16_t*, uint16_t**) {
    return kFalse;
}

Bool16 DriverControl::GetItemValueListDm(uint16_t, uint16_t*, uint16_t**) {
    return kFalse;
}

Bool16 DriverControl::IsDriverCode11Qel() {
    return kFalse;
}

Bool16 DriverControl::IsDriverCode11Dm() {
    return kFalse;
}

Bool16 DriverControl::GetItemStringQel(uint16_t, uint16_t, uint16_t*, char**) {
    return kFalse;
}

Bool16 DriverControl::GetItemStringDm(uint16_t, uint16_t, uint16_t*, char**) {
    return kFalse;
}

Bool16 DriverControl::QueryQelFunction(uint16_t) {
    return kFalse;
}

Bool16 DriverControl::OpenDm(const char*) {
    return kFalse;
}

Bool16 DriverControl::CloseDm() {
    return kFalse;
}

}  // namespace simulated_engine
