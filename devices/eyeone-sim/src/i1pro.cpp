// The simulated instrument as the second SDK library sees it: one device whose
// hardware revision is the state's.

#include <cstring>
#include <string>

#include "devices/eyeone_sim/state.h"

#define I1PRO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Only its address matters, as the handle the entries below compare against.
int gDevice = 0;
void* gDeviceList[1] = {&gDevice};

}  // namespace

I1PRO_EXPORT int I1_GetDevices(void*** devices, unsigned* count) {
    if (devices == nullptr || count == nullptr) return 1;
    // Revision "none" means no device: the call still succeeds, with a count of 0.
    const bool present = devices::eyeone_sim::ReadState().Text("revision", "A") != "none";
    *devices = gDeviceList;
    *count = present ? 1 : 0;
    return 0;
}

I1PRO_EXPORT int I1_OpenDevice(void* device) {
    return device == &gDevice ? 0 : 1;
}

I1PRO_EXPORT int I1_GetOption(void* device, const char* key, char* buffer, unsigned* size) {
    if (device != &gDevice || key == nullptr || buffer == nullptr || size == nullptr) return 1;
    if (std::strcmp(key, "HWRevision") != 0) return 1;
    const std::string revision = devices::eyeone_sim::ReadState().Text("revision", "A");
    // The capacity must include the terminating null, so "A" needs 2; on success *size becomes 1,
    // the length without it, and must be set again before reuse.
    if (revision.size() + 1 > *size) return 1;
    std::memcpy(buffer, revision.c_str(), revision.size() + 1);
    *size = static_cast<unsigned>(revision.size());
    return 0;
}

I1PRO_EXPORT int I1_CloseDevice(void* device) {
    // Nothing is released, so the handle still opens afterwards.
    return device == &gDevice ? 0 : 1;
}
