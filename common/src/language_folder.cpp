/*
 * Finds the folder holding the user's language and falls back to English. A Windows language id
 * becomes a small index, the index and the kind select a name, and the name is joined to the base
 * and looked up on disk. The caller's buffer is written only when a folder is found, and it must
 * have room for kMaxPath bytes.
 */
#include <array>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "platform/system.h"

namespace {

struct LanguageOfId {
    uint16_t id;
    // Used directly as the row index into kLanguageNames, so it must stay within 0 to 10.
    uint8_t language;
};

// Windows language ids and the user-interface language they select; an id not
// listed selects language 0 (English).
constexpr LanguageOfId kLanguageOfId[] = {
    {1033, 0},  {2057, 0},  {3081, 0},  {4105, 0},  {5129, 0},  {6153, 0},  {7177, 0},
    {8201, 0},  {9225, 0},  {10249, 0}, {11273, 0}, {12297, 0}, {13321, 0},  //
    {1041, 1},                                                               //
    {1036, 2},  {2060, 2},  {3084, 2},  {4108, 2},  {5132, 2},  {6156, 2},   //
    {1040, 3},  {2064, 3},                                                   //
    {1031, 4},  {2055, 4},  {3079, 4},  {4103, 4},  {5127, 4},               //
    {1034, 5},  {2058, 5},  {3082, 5},  {4106, 5},  {5130, 5},  {6154, 5},  {7178, 5},
    {8202, 5},  {9226, 5},  {10250, 5}, {11274, 5}, {12298, 5}, {13322, 5}, {14346, 5},
    {15370, 5}, {16394, 5}, {17418, 5}, {18442, 5}, {19466, 5}, {20490, 5},  //
    {2070, 6},  {1046, 6},                                                   //
    {2052, 7},                                                               //
    {1028, 8},                                                               //
    {1042, 9},                                                               //
    {1043, 10}, {2067, 10},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kLanguageOfId) == 54);

// Per language: the folder name (kind 0) and the short code (kind 1).
constexpr std::array<std::array<const char*, 2>, 11> kLanguageNames = {{
    {"English", "en"},
    {"Japanese", "ja"},
    {"French", "fr"},
    {"Italian", "it"},
    {"German", "de"},
    {"Spanish", "es"},
    {"pt", "pt"},
    {"zh_CN", "sc"},
    {"zh_TW", "tc"},
    {"ko", "ko"},
    {"Dutch", "nl"},
}};

// A linear search: 3079 gives 4, which then selects "German" or "de".
uint8_t LanguageOf(unsigned languageId) {
    for (const auto& row : kLanguageOfId) {
        if (row.id == languageId) return row.language;
    }
    return 0;
}

// Copies base/name into out when that folder exists. A path that would not fit
// out is taken as missing rather than returned cut.
bool TryFolder(const char* base, const char* name, char* out) {
    std::string path;
    // With a null or empty base the bare name is tested, relative to the current directory.
    if (base != nullptr && *base != '\0') {
        path = base;
        if (path.back() != '/') path += '/';
    }
    path += name;
    if (path.size() >= static_cast<size_t>(kMaxPath) || !IsDirectory(path.c_str())) return false;
    StrCpyS(out, kMaxPath, path.c_str());
    return true;
}

}  // namespace

Bool16 GetLanguageFolderFor(unsigned languageId, const char* base, char* out, int kind) {
    // kind indexes a two-entry row below, so it has to be checked first.
    if (out == nullptr || kind < 0 || kind > 1) return kFalse;
    const uint8_t language = LanguageOf(languageId);
    if (TryFolder(base, kLanguageNames[language][kind], out)) return kTrue;
    // Language 0 has just been tried, so it is not looked up a second time.
    if (language != 0 && TryFolder(base, kLanguageNames[0][kind], out)) return kTrue;
    return kFalse;
}

Bool16 GetLanguageFolder(const char* base, char* out, int kind) {
    return GetLanguageFolderFor(platform::UserLanguageId(), base, out, kind);
}
