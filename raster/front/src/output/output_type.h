#pragma once
// The output types of the rasterizer (keyword o_type): channel count and channel names.

#include <cstdint>

struct OutputTypeRow {
    int32_t channels;
    char names[16][5];
};

class OutputType {
public:
    // Accepts an index of the table: true; otherwise keeps the old index.
    bool Set(int index);
    int index() const { return index_; }
    int Channels() const;
    const char* ChannelName(int n) const;

    static int RowCount();
    static const OutputTypeRow& Row(int index);

private:
    int index_ = 0;
};
