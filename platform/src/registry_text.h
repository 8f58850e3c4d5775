#pragma once
// The text form of a registry store file. It is meant to be read by people:
//
//   tresselon-registry 1
//
//   [Software\Maker\Program]
//   "Count"=dword:0000002a
//   "Path"="/var/lib/file \"a\".dat"
//
// A line "[path]" starts a key; the values below it belong to that key. In a key
// path, "%" and control characters are written as %HH. In a quoted name or text,
// \\, \", \n, \r, \t and \xHH stand for the byte. Blank lines and lines starting
// with ";" are ignored.

#include <string>
#include <string_view>

#include "registry_hive.h"

namespace platform::registry::detail {

std::string WriteHiveText(const Hive& hive);

// Fills an empty hive from the text. False, with the line and the reason in error,
// when the text is not a well-formed store.
bool ReadHiveText(std::string_view text, Hive& hive, std::string& error);

}  // namespace platform::registry::detail
