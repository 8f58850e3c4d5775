/*
 * Answers questions about the user and the machine: a Windows language id worked out from the
 * locale variables, administrator standing, host name, OS version text and memory size. The last
 * four have a setter that stores an override, and the matching getter looks at that stored value
 * first. For the OS version text the stored value is the whole answer, while the others go on to
 * ask the system when nothing is forced. The overrides are process-wide state that threads may
 * share, so one is an atomic and the rest are read and written under a mutex.
 */
#include "platform/system.h"

#include <grp.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr uint16_t kEnglishUnitedStates = 1033;

// A language needs a row with an empty territory, or its unlisted territories would fall through
// to the English id. The views point at string literals, so they stay valid for the life of the
// program.
struct LocaleId {
    std::string_view language;
    std::string_view territory;  // empty: the language's id when no territory matches
    uint16_t id;
};

// Windows language ids of the locales of the languages the program ships texts
// for, and the primary id of a few more languages.
constexpr LocaleId kLocaleIds[] = {
    {"en", "", 1033},    {"en", "US", 1033},  {"en", "GB", 2057},  {"en", "AU", 3081},  {"en", "CA", 4105},
    {"en", "NZ", 5129},  {"en", "IE", 6153},  {"en", "ZA", 7177},  {"en", "JM", 8201},  {"en", "BZ", 10249},
    {"en", "TT", 11273}, {"en", "ZW", 12297}, {"en", "PH", 13321}, {"ja", "", 1041},    {"ja", "JP", 1041},
    {"fr", "", 1036},    {"fr", "FR", 1036},  {"fr", "BE", 2060},  {"fr", "CA", 3084},  {"fr", "CH", 4108},
    {"fr", "LU", 5132},  {"fr", "MC", 6156},  {"it", "", 1040},    {"it", "IT", 1040},  {"it", "CH", 2064},
    {"de", "", 1031},    {"de", "DE", 1031},  {"de", "CH", 2055},  {"de", "AT", 3079},  {"de", "LU", 4103},
    {"de", "LI", 5127},  {"es", "", 3082},    {"es", "ES", 3082},  {"es", "MX", 2058},  {"es", "GT", 4106},
    {"es", "CR", 5130},  {"es", "PA", 6154},  {"es", "DO", 7178},  {"es", "VE", 8202},  {"es", "CO", 9226},
    {"es", "PE", 10250}, {"es", "AR", 11274}, {"es", "EC", 12298}, {"es", "CL", 13322}, {"es", "UY", 14346},
    {"es", "PY", 15370}, {"es", "BO", 16394}, {"es", "SV", 17418}, {"es", "HN", 18442}, {"es", "NI", 19466},
    {"es", "PR", 20490}, {"pt", "", 1046},    {"pt", "BR", 1046},  {"pt", "PT", 2070},  {"zh", "", 2052},
    {"zh", "CN", 2052},  {"zh", "TW", 1028},  {"zh", "HK", 3076},  {"zh", "SG", 4100},  {"zh", "MO", 5124},
    {"ko", "", 1042},    {"ko", "KR", 1042},  {"nl", "", 1043},    {"nl", "NL", 1043},  {"nl", "BE", 2067},
    {"ar", "", 1025},    {"bg", "", 1026},    {"ca", "", 1027},    {"cs", "", 1029},    {"da", "", 1030},
    {"el", "", 1032},    {"fi", "", 1035},    {"he", "", 1037},    {"hu", "", 1038},    {"nb", "", 1044},
    {"no", "", 1044},    {"pl", "", 1045},    {"ro", "", 1048},    {"ru", "", 1049},    {"hr", "", 1050},
    {"sk", "", 1051},    {"sv", "", 1053},    {"th", "", 1054},    {"tr", "", 1055},    {"id", "", 1057},
    {"uk", "", 1058},    {"sl", "", 1060},    {"vi", "", 1066},    {"hi", "", 1081},    {"nn", "", 2068},
};

// Changes only A to Z, so unlike tolower the result does not depend on the locale the process has
// set.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// -1: no override; 0 or 1: the forced answer.
std::atomic<int> administratorOverride{-1};

// Compares the group's id with the effective group and then with the supplementary groups. Both
// are needed because POSIX leaves open whether getgroups reports the effective one. A failed
// lookup counts as not being a member.
bool IsInGroup(const char* groupName) {
    // A group with many members needs a larger buffer than the first guess.
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small. It doubles from 16 KiB up to 16 MiB, ten times at
    // most; if even that is too small, the error stays set and the answer is false.
    while ((error = getgrnam_r(groupName, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 24)) {
        buffer.resize(buffer.size() * 2);
    }
    // A group that does not exist is reported as success with a null result, so the error code
    // alone is not enough.
    if (error != 0 || found == nullptr) return false;
    const gid_t gid = found->gr_gid;
    if (getegid() == gid) return true;
    // A size of zero stores nothing and only asks how many groups there are.
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // The count can differ from the first call's. On failure this is -1, the loop does not run and
    // the answer is false.
    const int filled = getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i) {
        if (groups[static_cast<size_t>(i)] == gid) return true;
    }
    return false;
}

// Guards the two optionals below. Readers copy the string while holding it, because a setter may
// replace it at any moment.
std::mutex overridesMutex;
std::optional<std::string> hostNameOverride;
std::optional<std::string> osVersionTextOverride;

}  // namespace

// Cuts off codeset and modifier, then looks for language and territory together. "de_AT.UTF-8"
// becomes "de" and "AT" and gives 3079; "de_BE" matches no territory and gives German's own 1031;
// a language outside the table gives 1033.
uint16_t LanguageIdOfLocale(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t underscore = locale.find('_');
    const std::string language = AsciiLower(locale.substr(0, underscore));
    const std::string territory =
        underscore == std::string_view::npos ? std::string() : AsciiUpper(locale.substr(underscore + 1));

    uint16_t primary = kEnglishUnitedStates;  // also "C" and "POSIX"
    for (const LocaleId& entry : kLocaleIds) {
        if (entry.language != language) continue;
        // A locale without a territory matches the row with the empty one here, so "fr" returns
        // 1036 at once.
        if (entry.territory == territory) return entry.id;
        // Only remembered, not returned, since a row with the exact territory may still follow.
        if (entry.territory.empty()) primary = entry.id;
    }
    return primary;
}

// A variable that is set ends the search even if its language is unknown: with LC_ALL=C and
// LANG=fr_FR the answer is 1033, not French.
uint16_t UserLanguageId() {
    // The first of these that is set and not empty decides, as for the C library.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LanguageIdOfLocale(value);
    }
    return kEnglishUnitedStates;
}

bool IsSupportedVersion() {
    return true;
}

bool IsAdministrator() {
    // Loaded once, so that both tests below see the same value even if another thread changes the
    // override in between.
    const int forced = administratorOverride.load();
    if (forced >= 0) return forced == 1;
    return geteuid() == 0 || IsInGroup("lpadmin");
}

// Passing nullopt stores -1, which hands the question back to the system.
void SetAdministratorOverride(std::optional<bool> answer) {
    administratorOverride.store(answer.has_value() ? (*answer ? 1 : 0) : -1);
}

// Returns an empty string both when the system call fails and when the name does not fit in
// kHostNameRoom; a long name is dropped, not shortened.
std::string HostName() {
    std::string reported;
    {
        const std::lock_guard<std::mutex> lock(overridesMutex);
        // An override holding an empty string acts like none, and the system is asked.
        if (hostNameOverride) reported = *hostNameOverride;
    }
    if (reported.empty()) {
        // The array is zeroed and the call is told one byte less, so the name ends in a null even
        // if it was cut without one.
        char name[HOST_NAME_MAX + 1] = {};
        if (gethostname(name, sizeof name - 1) != 0) return {};
        reported = name;
    }
    return reported.size() < kHostNameRoom ? reported : std::string();
}

void SetHostNameOverride(std::optional<std::string> reported) {
    const std::lock_guard<std::mutex> lock(overridesMutex);
    hostNameOverride = std::move(reported);
}

std::optional<std::string> OsVersionText() {
    const std::lock_guard<std::mutex> lock(overridesMutex);
    return osVersionTextOverride;
}

void SetOsVersionTextOverride(std::optional<std::string> text) {
    const std::lock_guard<std::mutex> lock(overridesMutex);
    osVersionTextOverride = std::move(text);
}

}  // namespace platform

namespace platform {
namespace {

std::mutex memoryOverrideMutex;
std::optional<uint64_t> memoryOverride;

}  // namespace

void SetTotalPhysicalMemoryOverride(std::optional<uint64_t> reported) {
    std::lock_guard lock(memoryOverrideMutex);
    memoryOverride = reported;
}

uint32_t TotalPhysicalMemory() {
    uint64_t total = 0;
    {
        std::lock_guard lock(memoryOverrideMutex);
        // An override of 0 is treated like no override.
        if (memoryOverride) total = *memoryOverride;
    }
    if (total == 0) {
        struct sysinfo info {};
        // totalram counts units of mem_unit bytes. It is widened before multiplying so that the
        // product is formed in 64 bits; a failed call leaves the total at 0.
        if (sysinfo(&info) == 0) total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    }
    // Sizes from 4 GiB up are reported as 0xFFFFFFFF. A bare cast would wrap instead, turning
    // exactly 8 GiB into 0.
    return static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

}  // namespace platform
