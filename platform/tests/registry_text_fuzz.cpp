#include "registry_text_fuzz.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "registry_text.h"

// A text the reader refuses names the reason; one it accepts is written back to a
// text that reads as the same store, so that nothing read is lost or changed by
// the next update.
int FuzzRegistryText(const uint8_t* data, size_t size) {
    using namespace platform::registry::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Hive hive;
    std::string error;
    if (!ReadHiveText(text, hive, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = WriteHiveText(hive);
    Hive again;
    if (!ReadHiveText(written, again, error)) std::abort();
    if (WriteHiveText(again) != written) std::abort();
    return 0;
}
