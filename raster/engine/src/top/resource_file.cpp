// The numbered resource files of the top layer. The pattern is kept as a folder and a parsed name
// (text before and after the number, digit count), so no path is ever handed to a formatting call.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/engine_top.h"

namespace {

// A name such as "r%04d.bin" is held as before "r", after ".bin" and digits 4. While valid is
// false, LoadResourceFile returns null.
struct ResourcePattern {
    std::string folder;
    std::string before;
    std::string after;
    int digits = 0;
    bool valid = false;
};

// The one pattern of the process, created on first use and replaced as a whole by
// SetResourcePattern.
ResourcePattern& Pattern() {
    static ResourcePattern pattern;
    return pattern;
}

// Reads "d", "0Nd" or "N.Nd" after a '%'; the digit count is the larger of width and precision.
bool ParseConversion(const std::string& text, size_t at, size_t* end, int* digits) {
    // Gives 0 when no digit is present and -1 above 32; the limit keeps the value from overflowing
    // and bounds the zero padding.
    auto number = [&](size_t* i) {
        int value = 0;
        while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
            value = value * 10 + (text[*i] - '0');
            if (value > 32) return -1;
            ++*i;
        }
        return value;
    };
    size_t i = at;
    // A leading zero is read as part of the number: "04.6d" gives width 4 and precision 6, hence 6
    // digits.
    const int width = number(&i);
    int precision = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        precision = number(&i);
    }
    if (width < 0 || precision < 0 || i >= text.size() || text[i] != 'd') return false;
    *end = i + 1;
    *digits = width > precision ? width : precision;
    return true;
}

}  // namespace

void SetResourcePattern(const char* folder, const char* namePattern) {
    ResourcePattern parsed;
    parsed.folder = folder ? folder : "";
    const std::string name = namePattern ? namePattern : "";
    const size_t percent = name.find('%');
    size_t end = 0;
    // Exactly one '%' may occur; a second one, even as "%%", leaves the pattern invalid.
    if (percent != std::string::npos && ParseConversion(name, percent + 1, &end, &parsed.digits) &&
        name.find('%', end) == std::string::npos) {
        parsed.before = name.substr(0, percent);
        parsed.after = name.substr(end);
        parsed.valid = true;
    }
    // Assigned after a failed parse too, so a bad pattern disables loading instead of keeping the
    // previous one.
    Pattern() = std::move(parsed);
}

uint8_t* LoadResourceFile(const void* context, int32_t number, size_t* length) {
    if (length) *length = 0;
    const ResourcePattern& pattern = Pattern();
    // The context is only tested for null; its contents are not read.
    if (!context || !length || number < 0 || !pattern.valid) return nullptr;
    std::string digits = std::to_string(number);
    // Pads but does not cut: with 4 digits, 7 becomes "0007" and 12345 stays whole.
    if (static_cast<int>(digits.size()) < pattern.digits)
        digits.insert(0, pattern.digits - digits.size(), '0');
    std::string path = pattern.folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += pattern.before + digits + pattern.after;

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    // An empty file still gets one byte, so it returns a non-null block of length 0 and is not
    // mistaken for a failed load.
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (!block) return nullptr;
    if (std::fread(block, 1, static_cast<size_t>(size), file.get()) != static_cast<size_t>(size)) {
        std::free(block);
        return nullptr;
    }
    *length = static_cast<size_t>(size);
    return block;
}

void FreeResourceFile(const void*, uint8_t* block) {
    std::free(block);
}
