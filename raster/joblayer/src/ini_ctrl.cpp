/*
 * Reads single values out of INI text files and offers small string and path helpers. A lookup
 * opens the file, scans forward line by line for the section and key, and closes it when the
 * reader object goes away; nothing is cached between lookups. A missing file or key gives an empty
 * value and no error.
 */
#include "joblayer/ini_ctrl.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "plugin/result_codes.h"

namespace joblayer {

bool CIniFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    file_ = std::fopen(path.c_str(), "r");
    return file_ != nullptr;
}

// Returns one line without its line ending, LF or CRLF. The flag separates a blank line, which is
// a result, from the end of the file; a last line without a newline is still returned.
bool CIniFile::ReadLine(std::string* line) {
    line->clear();
    if (file_ == nullptr) return false;
    // An int, so that EOF stays distinct from a byte of value 255.
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// Matching is exact, including case and spaces: "Width = 5" is not found under the key "Width".
// The first match wins. The scan starts at the current file position, so a second search needs a
// fresh Open to see earlier lines.
bool CIniFile::FindValue(const std::string& section, const std::string& key, std::string* value) {
    const std::string wantedSection = "[" + section + "]";
    const std::string prefix = key + "=";
    bool inSection = false;
    std::string line;
    while (ReadLine(&line)) {
        if (!line.empty() && line[0] == '[') {
            inSection = line == wantedSection;
            continue;
        }
        if (inSection && line.compare(0, prefix.size(), prefix) == 0) {
            *value = line.substr(prefix.size());
            return true;
        }
    }
    return false;
}

void CIniFile::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

// Callers cannot tell a missing key from an empty value. A value that reaches the limit is refused
// and the output stays empty.
int IniReadValue(std::string* value, const std::string& file, const std::string& section,
                 const std::string& key) {
    value->clear();
    CIniFile ini;
    if (!ini.Open(file)) return kRasterOk;
    std::string found;
    if (!ini.FindValue(section, key, &found)) return kRasterOk;
    if (found.size() >= kIniValueLimit) return kRasterInvalid;
    *value = std::move(found);
    return kRasterOk;
}

int CIniCtrl::GetValue(const std::string& file, const std::string& section, const std::string& key,
                       std::string* value) {
    const int read = IniReadValue(value, file, section, key);
    if (read != kRasterOk) return read;
    *value = ReplaceAll(*value, "\\n", "\n");
    return kRasterOk;
}

// Collects the integers of a list split by spaces, commas, tabs or newlines and skips other
// tokens: "10, x,-5" gives 10 and -5. Returns 1 if none was found, otherwise 0.
int CIniCtrl::SplitIntegers(const std::string& text, std::vector<int>* numbers) {
    numbers->clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(" ,\t\n", i);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" ,\t\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(start, end - start);
        if (IsNumeric(token.c_str())) {
            // The conversion stops at a stray sign inside the token; a number beyond 32 bits saturates.
            const long long parsed = std::strtoll(token.c_str(), nullptr, 10);
            // 3000000000 becomes 2147483647 instead of wrapping in the cast.
            const long long clamped = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : parsed;
            numbers->push_back(static_cast<int>(clamped));
        }
        i = end;
    }
    return numbers->empty() ? 1 : 0;
}

// Whatever exists and is not a folder counts as a file.
bool IsFileExist(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Tests characters only, so an empty string and a lone sign pass too.
bool IsNumeric(const char* text) {
    if (text == nullptr) return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!(*p >= '0' && *p <= '9') && *p != '-' && *p != '+') return false;
    }
    return true;
}

// The search resumes behind the inserted text, so it ends even when the replacement contains the
// pattern: "a" to "aa" turns "aba" into "aabaa". An empty pattern would match everywhere and is
// returned early.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace joblayer
