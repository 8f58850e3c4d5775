#include "user_dirs_fuzz.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "user_dirs.h"

// A folder the reader finds is absolute: under the home folder or from the root.
int FuzzUserDirs(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string home = "/home/user";
    for (const char* name : {"XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"}) {
        const auto folder = platform::detail::UserDirOf(text, name, home);
        if (folder && (folder->empty() || folder->front() != '/')) std::abort();
        // Without a home folder only the absolute lines count: the same folder or none.
        const auto absolute = platform::detail::UserDirOf(text, name, "");
        if (absolute && (absolute->empty() || absolute->front() != '/')) std::abort();
    }
    return 0;
}
