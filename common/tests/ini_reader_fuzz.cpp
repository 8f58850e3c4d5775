#include "ini_reader_fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ini_reader.h"

namespace {

// The input as a file the reader can open by name, held in memory.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("ini_fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0 || ::write(fd_, data, size) != static_cast<ssize_t>(size)) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    const char* path() const { return path_.c_str(); }

private:
    int fd_;
    std::string path_;
};

// The text of the first line that starts with lead, up to the first stop byte.
std::string FirstName(std::string_view text, char lead, std::string_view stops) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (lead == 0 || (!line.empty() && line[0] == lead)) {
            const std::string_view name = line.substr(lead == 0 ? 0 : 1);
            return std::string(name.substr(0, std::min(name.find_first_of(stops), size_t{64})));
        }
        at = end + 1;
    }
    return {};
}

// A lookup leaves the value untouched when it finds nothing, and otherwise returns
// a terminated value that fits the buffer.
void CheckLookup(int result, const char* value, const char* untouched) {
    if (result == -1 && std::memcmp(value, untouched, kIniLineSize) != 0) std::abort();
    if (result == 0 && strnlen(value, kIniLineSize) == kIniLineSize) std::abort();
    if (result != 0 && result != -1) std::abort();
}

}  // namespace

// Looks up the first line's key (with and without the section of the first
// header) and a fixed key, then reads every line to the end.
int FuzzIniReader(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string key = FirstName(text, 0, std::string_view("=:\n\r\0", 5));
    const std::string section = FirstName(text, '[', std::string_view("]\n\r\0", 4));
    const MemoryFile file(data, size);

    char untouched[kIniLineSize];
    std::memset(untouched, 0x5A, sizeof untouched);
    untouched[kIniLineSize - 1] = '\0';
    char value[kIniLineSize];
    const auto lookup = [&](auto&& call) {
        CIniReader reader;
        if (!reader.IniOpen(file.path())) std::abort();
        std::memcpy(value, untouched, sizeof value);
        CheckLookup(call(reader), value, untouched);
    };
    lookup([&](CIniReader& r) { return r.IniGetValue(key.c_str(), value); });
    lookup([&](CIniReader& r) { return r.IniGetValue("A", value); });
    lookup([&](CIniReader& r) { return r.IniGetSectionValue(section.c_str(), key.c_str(), value); });

    CIniReader reader;
    if (!reader.IniOpen(file.path())) std::abort();
    size_t lines = 0;
    char line[kIniLineSize];
    while (reader.IniReadLine(line, sizeof line) == 0) {
        if (++lines > size || strnlen(line, sizeof line) == sizeof line) std::abort();
    }
    return 0;
}
