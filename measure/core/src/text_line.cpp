#include "measure/core/text_line.h"

namespace {

bool IsBreak(unsigned char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// Loads the next block; false when nothing more could be read.
bool Refill(FILE* file, TextLineBlock& block) {
    block.position = 0;
    block.count = file != nullptr ? std::fread(block.bytes, 1, kTextLineBlockBytes, file) : 0;
    if (block.count < kTextLineBlockBytes) block.endOfFile = true;
    return block.count > 0;
}

}  // namespace

char* ReadTextLine(char* buffer, size_t size, FILE* file, TextLineBlock& block) {
    if (size == 0 || buffer == nullptr) {
        block = TextLineBlock{};
        return nullptr;
    }
    size_t length = 0;
    for (;;) {
        if (block.position >= block.count) {
            if (block.endOfFile || !Refill(file, block)) {
                block = TextLineBlock{};
                if (length == 0) return nullptr;
                buffer[length] = '\0';
                return buffer;
            }
        }
        while (block.position < block.count) {
            const unsigned char c = block.bytes[block.position++];
            if (c == '\0') continue;
            if (c == '\r' || c == '\n') {
                while (block.position < block.count && IsBreak(block.bytes[block.position])) ++block.position;
                if (length == 0) continue;
                if (length + 2 < size) buffer[length++] = '\n';
                buffer[length] = '\0';
                return buffer;
            }
            buffer[length++] = static_cast<char>(c);
            if (length + 1 >= size) {
                buffer[length] = '\0';
                return buffer;
            }
        }
        // A block used up with the end-of-file mark ends the line; otherwise the
        // line goes on in the next block.
        if (block.endOfFile) {
            block.position = block.count;
            if (length == 0) continue;
            buffer[length] = '\0';
            // The next call finds the block used up and ends the file.
            return buffer;
        }
    }
}
