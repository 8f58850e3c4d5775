/*
 * Tells the generation of the attached instrument by opening the first device of a library and
 * reading its hardware revision text. Failures are thrown as codes within a method and caught
 * there, so callers see plain return values. A failed probe answers 1, just like an early
 * revision, so the caller cannot tell the two apart.
 */
#include "measure/handheld/i1pro2.h"

#include <cstring>

int CI1Pro2::Load(const char* path) {
    // A second call keeps the library already loaded, whatever the path.
    if (library_.IsLoaded()) return 0;
    try {
        if (path == nullptr || !library_.Load(path)) throw I1PRO2_FAILED;
        getDevices_ = library_.Function<GetDevicesFn>("I1_GetDevices");
        openDevice_ = library_.Function<DeviceFn>("I1_OpenDevice");
        getOption_ = library_.Function<GetOptionFn>("I1_GetOption");
        closeDevice_ = library_.Function<DeviceFn>("I1_CloseDevice");
        if (!getDevices_ || !openDevice_ || !getOption_ || !closeDevice_) throw I1PRO2_FAILED;
        return 0;
    } catch (I1PRO2_RETURN) {
        Unload();
        return 1;
    }
}

int CI1Pro2::GetGeneration() {
    try {
        if (!library_.IsLoaded()) throw I1PRO2_FAILED;
        void** devices = nullptr;
        unsigned count = 0;
        if (getDevices_(&devices, &count) != 0 || count == 0 || devices == nullptr) throw I1PRO2_FAILED;
        if (openDevice_(devices[0]) != 0) throw I1PRO2_FAILED;
        char revision[256] = {};
        unsigned size = sizeof revision;
        if (getOption_(devices[0], "HWRevision", revision, &size) != 0) throw I1PRO2_FAILED;
        revision[sizeof revision - 1] = '\0';  // the library need not terminate a full buffer
        const int generation = RevisionToGeneration(revision);
        closeDevice_(devices[0]);
        return generation;
    } catch (I1PRO2_RETURN) {
        return 1;
    }
}

void CI1Pro2::Unload() {
    // The pointers lead into the library, so they must not outlive it.
    getDevices_ = nullptr;
    openDevice_ = nullptr;
    getOption_ = nullptr;
    closeDevice_ = nullptr;
    library_.Free();
}

int CI1Pro2::RevisionToGeneration(const char* revision) {
    if (revision == nullptr) return 1;
    // One letter from A to D is generation 1; "E", "AB" and an empty text give 2.
    return revision[0] >= 'A' && revision[0] <= 'D' && revision[1] == '\0' ? 1 : 2;
}

int ProbeInstrumentGeneration(const std::string& path) {
    CI1Pro2 probe;
    if (probe.Load(path.c_str()) != 0) return 1;
    const int generation = probe.GetGeneration();
    probe.Unload();
    return generation;
}
