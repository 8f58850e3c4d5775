#pragma once
// Parsers of keyword values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "para_set.h"

// Unsigned decimal numbers joined by any character of separators. Returns the text
// after the list (the caller wants it empty), or null when a number has no digit.
// count is the numbers read, max + 1 when there were too many.
const char* get_int_list(const char* text, const char* separators, int max, int* count, int* values);
// One unsigned decimal number; returns the text after a following "," or the end,
// null when there is no digit.
const char* get_uint_item(unsigned* value, const char* text);
// Numbers 0-255 of at most 10 digits: the count, -1 too many, -2 a value of 256
// or more, -3 a syntax error.
int get_byte_list(const char* text, uint8_t* bytes, char separator, int max);
// Unsigned numbers: the count, -1 too many, -3 a syntax error.
int get_uint_list(const char* text, int max, unsigned* values, char separator);
// Exactly count reals: count, -1 too many, -3 syntax, -4 too few.
int get_double_list(char separator, int count, const char* text, double* values);
// Two reals joined by "," or ";": 1, or -1.
int get_double_pair(const char* text, double* first, double* second);
// 0 not a number, 1 "+" and digits, 2 "-" and digits, 3 digits; blanks may stand
// before the sign and after the digits.
int NumStrQ(const char* text);
// The ink-id table: 1 built, 0 when a further group no longer fits, -1 a syntax
// or range error or an overflow.
int get_ink_id(const char* text, ParaSetCL* para);
// 0, or the position of the error (1 to 6).
int get_border_info(const char* text, BorderInfo* border);
// 0 set; 1 all weights 0; 2 weights out of order; 3 no large weight.
int set_vdot_rate(double small, double middle, double large, ParaSetCL* para);
// "-" clears every armed memory failure; "<operation>:<count>" arms one. False
// when refused.
bool set_memerr(const char* text);
// Reads the whole file: 0, or the errno of the failure (EFBIG when it holds more than maxSize bytes,
// EISDIR for a folder). The size is checked before the buffer grows, so no file asks for more.
int load_file(const char* path, std::vector<uint8_t>* data, size_t maxSize);

// The leading decimal number as atoi reads it, held within int.
int LeadingInt(const char* text);
