#pragma once
// Linux stand-ins for the system queries of the program: the user's language id,
// the version check, the administrator check, and the machine's name and system
// text that print files carry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The user's language id, from LC_ALL, then LC_MESSAGES, then LANG:
// "es_ES.UTF-8" gives 3082, "ja_JP.UTF-8" 1041, "C", "POSIX" or unset 1033.
uint16_t UserLanguageId();
// The language id of a locale name ("de_AT.UTF-8" gives 3079); 1033 when unknown.
uint16_t LanguageIdOfLocale(std::string_view locale);

// True when the system is recent enough for the program (always true on the
// kernels we build for; kept as a check so that start-up reads as specified).
bool IsSupportedVersion();

// True for root or a member of the "lpadmin" group. A test can force the answer.
bool IsAdministrator();
void SetAdministratorOverride(std::optional<bool> answer);

// The machine's host name as print files carry it: what gethostname reports when it is shorter than
// kHostNameRoom characters, else empty (a name that fills the room is not used). A test can set the
// name the system would report; the length rule still applies.
inline constexpr size_t kHostNameRoom = 16;
std::string HostName();
void SetHostNameOverride(std::optional<std::string> reported);

// The operating-system text of print files, "WinNT<major>.<minor>" on a system of that family; this
// system is not, so it is unavailable (nullopt) unless a test sets a text.
std::optional<std::string> OsVersionText();
void SetOsVersionTextOverride(std::optional<std::string> text);

}  // namespace platform

namespace platform {

// The machine's total physical memory in bytes as a 32-bit figure: what sysinfo reports, capped at
// 0xFFFFFFFF. A test can set the figure the system would report; the cap still applies.
uint32_t TotalPhysicalMemory();
void SetTotalPhysicalMemoryOverride(std::optional<uint64_t> reported);

}  // namespace platform
