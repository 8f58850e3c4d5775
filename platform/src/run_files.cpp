#include "run_files.h"

#include <cstdint>
#include <string>

#include "platform/folders.h"
#include "platform/machine_root.h"

namespace platform {
namespace {

// File names keep well below the usual 255-byte limit.
constexpr size_t kMaxEncodedName = 200;

bool IsPlainNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Letters, digits, "-" and "_" stay, every other byte becomes %XX. The mapping is
// one-to-one and can produce neither a separator nor a dot, so no name reaches
// outside the run folder. Names too long for a file name keep a prefix and add a
// hash of the whole name.
std::string EncodedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : name) {
        if (IsPlainNameChar(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    if (encoded.size() > kMaxEncodedName) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        encoded.resize(kMaxEncodedName - 17);
        encoded += '~';
        for (int shift = 60; shift >= 0; shift -= 4) encoded += kHex[(hash >> shift) & 0x0F];
    }
    return encoded;
}

}  // namespace

std::filesystem::path RunFilePath(std::string_view kind, std::string_view name) {
    const std::filesystem::path root = MachineRoot();
    if (root.empty()) return {};
    return root / "run" / (std::string(kind) + "-" + EncodedName(name));
}

bool MakeRunFolder(const std::filesystem::path& runFile) {
    return MakeOwnPrivateFolder(runFile.parent_path());
}

}  // namespace platform
