/*
 * Fits a UTF-8 text into the fixed comment field of a record: it keeps at most 32 whole
 * characters, stops before one that would take the byte of the closing zero, and zeroes the rest.
 */
#include "workflow/calibfile/calib_comment.h"

#include <cstdint>
#include <cstring>

namespace workflow {
namespace {

inline constexpr size_t kCommentCharacters = 32;

}  // namespace

void StoreComment(CALIB_INFO& info, const std::string& text) {
    size_t bytes = 0;
    size_t characters = 0;
    while (bytes < text.size() && characters < kCommentCharacters) {
        size_t next = bytes + 1;
        while (next < text.size() && (static_cast<uint8_t>(text[next]) & 0xC0) == 0x80) ++next;
        if (next > sizeof info.comment - 1) break;
        bytes = next;
        ++characters;
    }
    std::memset(info.comment, 0, sizeof info.comment);
    std::memcpy(info.comment, text.data(), bytes);
}

}  // namespace workflow
