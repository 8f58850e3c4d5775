/*
 * Looks up texts, settings and fonts in ini files of a model folder or a language folder, and
 * marks which media have a folder of their own. Each lookup resolves the name with PathOf, opens
 * the file with a fresh CIniReader and gives an empty string when that fails. Fonts build on a
 * base font, so InitBaseFont belongs before GetFont.
 */
#include "measure/core/ini_ctrl.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/files.h"
#include "common/ini_reader.h"
#include "common/strings.h"

namespace {

std::string IdKey(int id) {
    char key[16];
    std::snprintf(key, sizeof key, "%08d", id);
    return key;
}

}  // namespace

std::string CIniCtrl::PathOf(const std::string& file) const {
    const bool languageFile = StrICmp(file.c_str(), "Font.ini") == 0 ||
                              StrICmp(file.c_str(), "Localize.ini") == 0 ||
                              StrICmp(file.c_str(), "Settings.ini") == 0;
    const std::string path = languageFile ? languageFolder_ + "/Settings/" + file : modelFolder_ + "/" + file;
    // A file that is not in its folder is tried under the name as given, so a caller may also pass
    // a path of its own.
    return IsFileExist(path.c_str()) ? path : file;
}

std::string CIniCtrl::ReadKey(const std::string& file, const std::string& key) const {
    const std::string path = PathOf(file);
    CIniReader reader;
    if (path.empty() || !reader.IniOpen(path.c_str())) return {};
    char value[kIniLineSize] = {};
    reader.IniGetValue(key.c_str(), value, sizeof value);
    return value;
}

std::string CIniCtrl::ReadSectionKey(const std::string& file, const std::string& section,
                                     const std::string& key) const {
    const std::string path = PathOf(file);
    CIniReader reader;
    if (path.empty() || !reader.IniOpen(path.c_str())) return {};
    char value[kIniLineSize] = {};
    reader.IniGetSectionValue(section.c_str(), key.c_str(), value, sizeof value);
    return value;
}

std::string CIniCtrl::GetKeyValue(const std::string& file, const std::string& key) const {
    return ExpandLineFeeds(ReadKey(file, key));
}

std::string CIniCtrl::GetSectionValue(const std::string& file, const std::string& section,
                                      const std::string& key) const {
    return ExpandLineFeeds(ReadSectionKey(file, section, key));
}

std::string CIniCtrl::GetText(const std::string& file, int textId) const {
    return GetKeyValue(file, IdKey(textId));
}

bool CIniCtrl::GetFontSpec(FontDescription& font, int fontId) const {
    const std::string entry = ReadKey("Font.ini", IdKey(fontId));
    // An entry without a comma, or one that does not parse, leaves font unchanged.
    if (entry.find(',') == std::string::npos) return false;
    const std::optional<FontSpec> spec = ParseFontSpec(entry);
    if (!spec) return false;
    ApplyFontSpecTo(font, *spec, dpi_);
    return true;
}

// Applies the entry to a copy of the base font. Without a usable entry the base font itself is
// returned, which is null before InitBaseFont. The object stays owned by this class, so the caller
// must not delete it.
const FontDescription* CIniCtrl::GetFont(int fontId) {
    FontDescription font = baseFont_ ? *baseFont_ : FontDescription{};
    if (!GetFontSpec(font, fontId)) return baseFont_.get();
    char key[48];
    std::snprintf(key, sizeof key, "%x%d%d%d", static_cast<unsigned>(font.height), font.weight,
                  font.italic ? 1 : 0, font.underline ? 1 : 0);
    auto& cached = fonts_[key];
    if (!cached) cached = std::make_unique<FontDescription>(font);
    return cached.get();
}

// The first call decides; later ones change nothing. An installed FONT face replaces the fallback
// entirely, then a usable kBaseFontId entry is laid over whichever was chosen.
void CIniCtrl::InitBaseFont(const FontDescription& fallback,
                            const std::function<bool(const std::string&)>& installed) {
    if (baseFont_) return;
    const std::string face = ReadKey("Font.ini", "FONT").substr(0, 31);
    FontDescription font = fallback;
    if (!face.empty() && installed && installed(face)) {
        font = FontDescription{};
        font.face = face;
    }
    GetFontSpec(font, kBaseFontId);
    baseFont_ = std::make_unique<FontDescription>(font);
}

// Keeps a joined path a direct child of its folder: a separator or ".." would lead elsewhere, and
// an empty name or "." would test the folder itself.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

int CheckMediaFolders(HOST_MEDIA_LIST* list, const std::string& folder) {
    if (list == nullptr || list->entries == nullptr || folder.empty()) return kXcrInvalidCall;
    for (uint16_t i = 0; i < list->count; ++i) {
        HOST_MEDIA_ENTRY& entry = list->entries[i];
        // strnlen bounds the length by the field, which may be full without a terminator.
        const std::string name(entry.calibIndex, strnlen(entry.calibIndex, sizeof entry.calibIndex));
        entry.supported = IsPlainFolderName(name) && IsDirectory((folder + "/" + name).c_str()) ? 1 : 0;
    }
    return 0;
}
