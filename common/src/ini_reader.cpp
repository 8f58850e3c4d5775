#include "common/ini_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"

void CIniReader::IniInit() {
    stream_ = nullptr;
    midLine_ = false;
}

bool CIniReader::IniOpen(const char* path) {
    IniClose();
    return FOpenS(&stream_, path, "rt") == 0;
}

int CIniReader::IniReadLine(char* buffer, size_t size) {
    if (stream_ == nullptr || buffer == nullptr || size < 2) return -1;
    const int readSize = static_cast<int>(std::min<size_t>(size, INT_MAX));
    std::memset(buffer, 0, static_cast<size_t>(readSize));
    if (std::fgets(buffer, readSize, stream_) == nullptr) return -1;

    // The files are UTF-8 and so is the program's text: the bytes are kept as read.
    // The buffer was cleared, so a line feed anywhere in it is the one that ended the line.
    midLine_ = std::memchr(buffer, '\n', static_cast<size_t>(readSize)) == nullptr && !std::feof(stream_);
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = '\0';
    if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
    return 0;
}

bool CIniReader::Rewind() {
    midLine_ = false;
    return std::fseek(stream_, 0, SEEK_SET) == 0;
}

int CIniReader::IniGetValue(const char* key, char* value, size_t valueSize) {
    if (stream_ == nullptr || key == nullptr) return -1;
    std::string wanted(key, strnlen(key, kIniLineSize - 1));
    // "KEY:OTHER" sends the lookup to OTHER from the start of the file. A chain
    // that comes back to a key it has already visited finds nothing: -1, value
    // untouched. A chain that ends at a missing key counts as found (0) and leaves
    // the value as the caller cleared it.
    std::vector<std::string> visited{wanted};
    bool redirected = false;
    char line[kIniLineSize];
    for (;;) {
        const bool startsLine = !midLine_;
        if (IniReadLine(line, sizeof line) != 0) return redirected ? 0 : -1;
        if (!startsLine || std::strncmp(line, wanted.c_str(), wanted.size()) != 0) continue;

        const char* rest = line + wanted.size();
        if (*rest == '=') {
            StrCpyS(value, valueSize, rest + 1);
            return 0;
        }
        if (*rest != ':') continue;  // a longer key, or a blank before "="

        std::string target(rest + 1);
        if (std::find(visited.begin(), visited.end(), target) != visited.end()) return -1;
        visited.push_back(target);
        wanted = std::move(target);
        redirected = true;
        if (!Rewind()) return 0;
    }
}

int CIniReader::IniGetSectionValue(const char* section, const char* key, char* value, size_t valueSize) {
    if (stream_ == nullptr || section == nullptr || key == nullptr) return -1;
    const std::string header = std::string(section) + "]";
    const std::string prefix = std::string(key) + "=";
    bool inSection = false;  // lines before the first header belong to no section
    char line[kIniLineSize];
    for (;;) {
        const bool startsLine = !midLine_;
        if (IniReadLine(line, sizeof line) != 0) return -1;
        if (!startsLine) continue;
        if (line[0] == '[') {
            inSection = header == line + 1;
        } else if (inSection && std::strncmp(line, prefix.c_str(), prefix.size()) == 0) {
            StrCpyS(value, valueSize, line + prefix.size());
            return 0;
        }
    }
}

void CIniReader::IniClose() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    midLine_ = false;
}

void CIniReader::IniTerm() {
    IniClose();
}
