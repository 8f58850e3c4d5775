#pragma once
// The measuring plug-in's settings, texts and fonts: settings files of the
// plug-in's own folder tree (the language folder's Settings for Font.ini,
// Localize.ini and Settings.ini, the model folder for the others), texts by
// number, and fonts by number, created once and cached.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/font_spec.h"
#include "common/xcr_param.h"

class CIniCtrl {
public:
    virtual ~CIniCtrl() = default;

    // The vertical resolution of the window the fonts are for (96 until set).
    void SetWindowDpi(int dpi) { dpi_ = dpi; }
    void SetLanguageFolder(const std::string& folder) { languageFolder_ = folder; }
    void SetModelFolder(const std::string& folder) { modelFolder_ = folder; }
    const std::string& LanguageFolder() const { return languageFolder_; }
    const std::string& ModelFolder() const { return modelFolder_; }

    // The raw value; empty when the file or the key is missing. A file not found
    // where it belongs is read by the name as given (a full path).
    std::string ReadKey(const std::string& file, const std::string& key) const;
    std::string ReadSectionKey(const std::string& file, const std::string& section,
                               const std::string& key) const;
    // The value with every backslash-n turned into a line feed.
    std::string GetKeyValue(const std::string& file, const std::string& key) const;
    std::string GetSectionValue(const std::string& file, const std::string& section,
                                const std::string& key) const;
    // The value of key "%08d" of the id.
    std::string GetText(const std::string& file, int textId) const;
    std::string GetLocalizedText(int textId) const { return GetText("Localize.ini", textId); }

    // Applies the size and style of Font.ini's entry of the id; false (font unchanged)
    // when the entry is missing, has no comma or no positive size.
    bool GetFontSpec(FontDescription& font, int fontId) const;
    // A font owned by this object: the base font when the entry is unusable; one
    // object for every size and style.
    const FontDescription* GetFont(int fontId);
    // Creates the base font once: the face of key "FONT" when that face is
    // installed, else the fallback; then the size and style of font id 99999999.
    void InitBaseFont(const FontDescription& fallback,
                      const std::function<bool(const std::string&)>& installed);

private:
    std::string PathOf(const std::string& file) const;

    int dpi_ = 96;
    std::string languageFolder_;
    std::string modelFolder_;
    std::unique_ptr<FontDescription> baseFont_;
    std::map<std::string, std::unique_ptr<FontDescription>> fonts_;
};

inline constexpr int kBaseFontId = 99999999;

// Marks each media of the program's list supported when folder/<name> is a folder;
// an empty name, or a name that is not a plain folder name, is not supported.
// -11 when the list, its entries or the folder are missing (nothing changed), else 0.
int CheckMediaFolders(HOST_MEDIA_LIST* list, const std::string& folder);

// True for a name that stays inside its folder as one path element.
bool IsPlainFolderName(const std::string& name);
