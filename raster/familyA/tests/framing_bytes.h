#pragma once
// Byte strings of the print-file framing, for golden comparisons.

#include <cstdint>
#include <string>

namespace front_test {

using namespace std::string_literals;

inline const std::string kRemote = "\x1B(R\x08\x00\x00REMOTE1"s;
inline const std::string kLeave = "\x1B\x00\x00\x00"s;

inline std::string U32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

}  // namespace front_test
