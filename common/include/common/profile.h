#pragma once
// Enumerates the subkeys of one registry key.

#include <cstddef>
#include <cstdint>

#include "platform/registry.h"

class CProfile {
public:
    // With openOnly, opens the key for enumerating its subkeys; otherwise creates
    // or opens it, read-only under the local-machine root and with full access
    // under the other. The key stays closed on failure.
    CProfile(platform::registry::Root root, const char* subKey, bool openOnly);
    virtual ~CProfile();

    // 0 with the name in buffer; 259 after the last subkey; 6 when no key is open;
    // 234 when the name does not fit.
    int32_t EnumSubKey(uint32_t index, char* name, size_t nameSize);

private:
    platform::registry::Key key_;
};
