#pragma once
// Byte and text readers shared by the resource parsers of the family-E engine.

#include <cstddef>
#include <cstdint>

namespace familye {

// 1 when any of the n bytes differ.
int32_t BytesDiffer(const void* a, const void* b, size_t n);
// 0 only for equal zero-terminated texts.
int32_t TextDiffers(const char* a, const char* b);
// Copies a zero-terminated text into room bytes, always terminated.
void TextCopy(char* destination, size_t room, const char* source);
// Up to n characters: a '-' before the first other character makes the result negative, digits
// accumulate, any other character ends the reading.
int32_t ParseDecimal(const char* text, size_t n);

}  // namespace familye
