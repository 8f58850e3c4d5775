#pragma once
// The user's folders of the desktop's configuration ("user-dirs.dirs", the shell
// fragment that names the documents folder and its siblings).

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The folder the text gives for a name such as "XDG_DOCUMENTS_DIR": the last line
// `NAME="$HOME/..."` or `NAME="/..."`, its "$HOME" replaced by home and its
// backslash escapes undone. Nullopt when no line names a folder in one of those forms.
std::optional<std::string> UserDirOf(std::string_view text, std::string_view name, const std::string& home);

}  // namespace platform::detail
