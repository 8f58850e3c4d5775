/*
 * Accepts names that stay one path component: "a.tif" passes, "a/b" fails.
 */
#include "workflow/host/plain_name.h"

namespace workflow {

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace workflow
