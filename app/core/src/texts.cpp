// Lookups in the program's INI files: texts, settings, the operation mode, the
// printing times and the manual pages.

#include <cerrno>
#include <cstdlib>

#include "app/core/calib_app.h"
#include "common/files.h"
#include "common/ini_reader.h"
#include "common/strings.h"

namespace {

void ReplaceLineFeeds(std::string& text) {
    text = ExpandLineFeeds(text);
}

// A manual page named by the installation data must stay inside its folder.
bool IsPlainFileName(const std::string& name) {
    // An empty name is refused as well, so a key missing from Manual.ini ends the lookup here.
    // Both kinds of slash are checked, whatever the platform.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

}  // namespace

// Only these three names lead to the settings folder; any other name is looked up among the
// resources. A new INI file kept with the settings must be added here.
std::string CCalibApp::IniFolderOf(const char* fileName) const {
    std::string folder;
    if (StrICmp(fileName, "Font.ini") == 0 || StrICmp(fileName, "Localize.ini") == 0 ||
        StrICmp(fileName, "Settings.ini") == 0) {
        GetSettingsDir(folder);
    } else {
        GetResourcesDir(folder);
    }
    return folder;
}

// Clears the result first, so an unknown folder, an unopened file and a failed lookup all give an
// empty string. Callers cannot tell these from a key with an empty value.
void CCalibApp::ReadIniValue(std::string& out, const char* fileName, const char* key) const {
    out.clear();
    const std::string folder = IniFolderOf(fileName);
    if (folder.empty()) return;
    CIniReader reader;
    if (!reader.IniOpen((folder + "/" + fileName).c_str())) return;
    char value[kIniLineSize] = "";
    if (reader.IniGetValue(key, value, sizeof value) == 0) out = value;
}

void CCalibApp::ReadIniSectionValue(std::string& out, const char* fileName, const char* section,
                                    const char* key) const {
    out.clear();
    const std::string folder = IniFolderOf(fileName);
    if (folder.empty()) return;
    CIniReader reader;
    if (!reader.IniOpen((folder + "/" + fileName).c_str())) return;
    char value[kIniLineSize] = "";
    if (reader.IniGetSectionValue(section, key, value, sizeof value) == 0) out = value;
}

void CCalibApp::GetText(std::string& out, int textId) const {
    // Text 701 is looked up as 00000701. Even the longest int takes 11 characters, so 16 bytes
    // hold it.
    char key[16];
    SPrintfS(key, sizeof key, "%08d", textId);
    ReadIniValue(out, "Localize.ini", key);
    // An empty entry in Localize.ini falls back just as a missing one does.
    if (out.empty()) ReadIniValue(out, "L_Const.ini", key);
    ReplaceLineFeeds(out);
}

std::string CCalibApp::GetText(int textId) const {
    std::string text;
    GetText(text, textId);
    return text;
}

void CCalibApp::GetSetting(std::string& out, const char* key) const {
    ReadIniValue(out, "Settings.ini", key);
    ReplaceLineFeeds(out);
}

void CCalibApp::GetOperationValue(std::string& out, const char* key) const {
    ReadIniValue(out, "Operation.ini", key);
    ReplaceLineFeeds(out);
}

int CCalibApp::GetPrintingTime(uint16_t a, uint16_t b, int paperSize) const {
    char key[32];
    SPrintfS(key, sizeof key, "%dx%d", a, b);
    std::string value;
    // Sizes of 1 and below, zero and negative ones included, use the A4 section.
    ReadIniSectionValue(value, "PrintingTime.ini", paperSize > 1 ? "A3" : "A4", key);
    ReplaceLineFeeds(value);
    // strtol sets errno only on failure, so an old error left there would make a good number look
    // bad.
    errno = 0;
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    // Text without leading digits, negative numbers and overflow give 0, the same as a stored 0.
    // Text after the number is ignored: "90 s" gives 90.
    if (end == value.c_str() || errno != 0 || seconds < 0 || seconds > INT32_MAX) return 0;
    return static_cast<int>(seconds);
}

void CCalibApp::GetManualPath(std::string& out, uint16_t a, uint16_t b) const {
    out.clear();
    char key[32];
    // Padding keeps pairs below 100 apart: 1 and 23 give MANUAL_0123, 12 and 3 give MANUAL_1203.
    SPrintfS(key, sizeof key, "MANUAL_%02d%02d", a, b);
    std::string name;
    ReadIniValue(name, "Manual.ini", key);
    if (!IsPlainFileName(name)) return;
    // The page in the chosen language wins over the English one; if neither file exists, the path
    // stays empty.
    if (!languageFolder.empty()) {
        const std::string own = languageFolder + "/Manual/" + name;
        if (IsFileExist(own.c_str())) {
            out = own;
            return;
        }
    }
    std::string resources;
    GetResourcesDir(resources);
    const std::string english = resources + "/English/Manual/" + name;
    if (IsFileExist(english.c_str())) out = english;
}
