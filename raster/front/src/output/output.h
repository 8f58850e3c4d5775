#pragma once
// The outputs of the rasterizer: each takes the halftoned lines, one buffer per line with
// all channel planes one after another at the plane stride.

#include <algorithm>
#include <cstddef>
#include <cstdint>

class OutputCL {
public:
    virtual ~OutputCL() = default;
    // The array of line buffers to fill next.
    virtual uint8_t** GetBuffer() = 0;
    // Takes the filled buffers; the array to fill next, or null on failure.
    virtual uint8_t** PutLine(uint8_t** buffers) = 0;
    // Flushes and closes; may throw an integer when a write fails.
    virtual void Close() = 0;
    // Whether a write failed because the volume of the output is full.
    virtual bool DiskFull() const { return false; }
};

// Bytes of one plane line of `dots` pixels of `bits` bits.
inline size_t PlaneLineBytes(int dots, int bits) {
    return (static_cast<size_t>(std::max(dots, 0)) * static_cast<size_t>(std::max(bits, 0)) + 7) / 8;
}

// Bytes a buffer of `channels` planes needs so that every plane can be read whole at the
// stride, even where the stride is shorter than a plane line.
inline size_t LineBufferBytes(int channels, size_t stride, size_t planeBytes) {
    const size_t planes = static_cast<size_t>(std::max(channels, 1));
    return (planes - 1) * stride + std::max(stride, planeBytes);
}
