#pragma once
// The rasterizer's own INI reader for PrintSettings.ini: exact section lines, the first "key=" line
// of the wanted section, the value unchanged but for "\n" pairs, and lists of integers.

#include <cstdio>
#include <string>
#include <vector>

namespace joblayer {

// Values of this many characters or more are outside the reader: they are refused, never cut short.
inline constexpr size_t kIniValueLimit = 260;

// One open INI file during a lookup.
class CIniFile {
public:
    CIniFile() = default;
    ~CIniFile() { Close(); }
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Opens for reading, closing a file still open; false when it does not open.
    bool Open(const std::string& path);
    // The next line without its trailing LF and then CR; false at the end of the file.
    bool ReadLine(std::string* line);
    // The value of the key in the section: true when found.
    bool FindValue(const std::string& section, const std::string& key, std::string* value);
    void Close();

private:
    FILE* file_ = nullptr;
};

// Fills value with the key's value ("\n" pairs not yet replaced); empty when the file, section or key
// is missing. 0, or kRasterInvalid for a value of kIniValueLimit characters or more.
int IniReadValue(std::string* value, const std::string& file, const std::string& section,
                 const std::string& key);

class CIniCtrl {
public:
    // The value with every "\n" pair made a line feed; empty when missing. 0 or kRasterInvalid (too
    // long: the value is then empty).
    int GetValue(const std::string& file, const std::string& section, const std::string& key,
                 std::string* value);
    // The integers of a row value, split at spaces, commas, tabs and line feeds; a token counts only
    // when every character is a digit, "-" or "+". 1 when there is no integer at all, else 0.
    static int SplitIntegers(const std::string& text, std::vector<int>* numbers);
};

bool IsFileExist(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsNumeric(const char* text);
// Replaces every occurrence, searching on after each inserted text.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace joblayer
