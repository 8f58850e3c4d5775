#pragma once
// Tells the instrument generation from the hardware revision that the maker's
// second SDK library reports. Every failure means the first generation.

#include "platform/module.h"

#include <string>

enum I1PRO2_RETURN { I1PRO2_FAILED = 1 };

class CI1Pro2 {
public:
    CI1Pro2() = default;
    virtual ~CI1Pro2() = default;

    // 0 when the library is loaded and its four entries bound, else 1.
    int Load(const char* path);
    // 1 (first generation) or 2.
    int GetGeneration();
    void Unload();
    static int RevisionToGeneration(const char* revision);

private:
    using GetDevicesFn = int (*)(void***, unsigned*);
    using DeviceFn = int (*)(void*);
    using GetOptionFn = int (*)(void*, const char*, char*, unsigned*);

    platform::Module library_;
    GetDevicesFn getDevices_ = nullptr;
    DeviceFn openDevice_ = nullptr;
    GetOptionFn getOption_ = nullptr;
    DeviceFn closeDevice_ = nullptr;
};

// The generation of the instrument behind the second SDK library at path: 1 when
// the library or the instrument cannot be asked.
int ProbeInstrumentGeneration(const std::string& path);
