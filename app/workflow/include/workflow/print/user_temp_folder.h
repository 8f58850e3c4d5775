#pragma once
// The user's own temporary folder: the print road writes fixed names into it, so it
// is a folder of its own under the system's temporary folder that only the user
// can enter.

#include <string>

namespace workflow {

// "<$TMPDIR or /tmp>/tresselon-<uid>-<key of the machine root>/", one per user and
// machine root, created with mode 0700. An existing folder
// is taken only when it is a real folder owned by the user (its mode is then
// narrowed to 0700). Empty when it cannot be had or its path is too long.
std::string UserTempFolder();

// Removes what killed runs left of their chart image and print file in that folder
// (a stopped rasterizer's temporary can hold hundreds of megabytes); those of a
// running program stay.
void RemoveStalePrintTemporaries();

}  // namespace workflow
