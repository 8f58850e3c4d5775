/*
 * Copies resource-file settings from C strings into the parameter set, bounding each text on the
 * way. The file name and extension are shortened to fit, while a folder or list that is too long
 * is refused and the stored value stays as it was. List entries gather in a local vector and join
 * the stored ones only after the whole text has parsed.
 */
#include "para_set.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

std::string Cut(const char* text, size_t limit) {
    return std::string(text, strnlen(text, limit));
}

}  // namespace

bool ParaSetCL::SetRcDir(const char* path) {
    // Reading one character past the limit lets an overlong path fail the size test below instead
    // of being shortened unnoticed.
    std::string folder = Cut(path, kNameLimit + 1);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // The folder with its separator and terminator fits 1024 bytes; a longer one
    // would name another folder once cut.
    if (folder.size() > kNameLimit) return false;
    rcDir = std::move(folder);
    return true;
}

void ParaSetCL::SetRcFname(const char* name) {
    rcFname = Cut(name, kNameLimit);
}

void ParaSetCL::SetRcExt(const char* extension) {
    rcExt = Cut(extension, 9);
}

int ParaSetCL::SetRcList(const char* text) {
    if (std::strlen(text) > 2048) return -1;
    std::vector<std::pair<int, std::string>> entries;
    const char* p = text;
    try {
        while (true) {
            if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
            long number = 0;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                number = number * 10 + (*p++ - '0');
                if (number > 0x7FFFFFFF) return -1;
            }
            if (*p++ != ':') return -1;
            const char* name = p;
            while (*p != '\0' && *p != ',') ++p;
            if (p == name) return -1;
            entries.emplace_back(static_cast<int>(number), std::string(name, p));
            if (*p == '\0') break;
            // Another entry must follow a comma, so "1:a," fails the digit test and gives -1.
            ++p;
        }
        rcList.insert(rcList.end(), entries.begin(), entries.end());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
