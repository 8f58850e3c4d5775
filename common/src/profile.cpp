/*
 * Holds one registry key for the object's lifetime and hands out its subkey names by index. The
 * constructor reports no error: after a failure the key stays closed and EnumSubKey answers
 * kInvalidHandle.
 */
#include "common/profile.h"

#include <string>

#include "common/strings.h"

namespace registry = platform::registry;

CProfile::CProfile(registry::Root root, const char* subKey, bool openOnly) {
    const std::string_view path = subKey != nullptr ? subKey : "";
    int32_t result;
    if (openOnly) {
        result = registry::OpenKey(root, path, registry::Access::Read, key_);
    } else {
        const auto access =
            root == registry::Root::LocalMachine ? registry::Access::Read : registry::Access::ReadWrite;
        result = registry::CreateKey(root, path, access, key_);
    }
    if (result != registry::kSuccess) key_.Close();
}

CProfile::~CProfile() {
    key_.Close();
}

int32_t CProfile::EnumSubKey(uint32_t index, char* name, size_t nameSize) {
    if (!key_.IsOpen()) return registry::kInvalidHandle;
    std::string subKey;
    const int32_t result = key_.EnumSubKey(index, subKey);
    if (result != registry::kSuccess) return result;
    // The terminating zero needs a byte too, so a 7-letter name is refused at size 7 and name
    // stays unchanged.
    if (name == nullptr || subKey.size() >= nameSize) return registry::kMoreData;
    StrCpyS(name, nameSize, subKey.c_str());
    return registry::kSuccess;
}
