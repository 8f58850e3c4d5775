#pragma once
// Buffered reading of text lines for the chart and measurement file readers.
// Lines end at CR or LF; runs of CR, LF and NUL bytes are skipped, so empty lines
// never appear. A line keeps one trailing LF when it ended at a line break.

#include <cstddef>
#include <cstdio>

inline constexpr size_t kTextLineBlockBytes = 260;

// The read-ahead block of one file. Each reader keeps its own, so two files (or two
// threads) never share a position.
struct TextLineBlock {
    unsigned char bytes[kTextLineBlockBytes] = {};
    size_t position = 0;
    size_t count = 0;
    bool endOfFile = false;
};

// The next line of file into buffer (at most size - 1 characters; a longer line
// comes back in pieces), or null at the end of the file. A size of 0 resets the
// block for a new file and returns null.
char* ReadTextLine(char* buffer, size_t size, FILE* file, TextLineBlock& block);
