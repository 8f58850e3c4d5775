// Writes NozzlePattern.prn: a nozzle-check pattern in the printer's raster
// commands, one staircase of short lines per ink, closed by CR FF as a page of its
// own would be (the print file's trailer cuts it after the CR).

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void U16(Bytes& out, unsigned value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void U32(Bytes& out, uint32_t value) {
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
}

constexpr uint8_t kColourCodes[] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
constexpr int kRows = 8;          // rows per staircase
constexpr int kBytesPerRow = 16;  // 128 dots of one bit
constexpr int kFeed = 45;         // paper feed between the inks

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    Bytes out = {0x1B, '(', 'D', 4, 0, 0x40, 0x0B, 4, 4};  // raster resolution 720 x 720
    for (uint8_t colour : kColourCodes) {
        out.insert(out.end(), {0x1B, '(', '$', 4, 0});  // back to the left edge
        U32(out, 0);
        out.insert(out.end(), {0x1B, 'i', colour, 0, 1});
        U16(out, kBytesPerRow);
        U16(out, kRows);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kBytesPerRow; ++column) {
                out.push_back(column / 2 == row ? 0xFF : 0x00);  // one step of the staircase per row
            }
        }
        out.insert(out.end(), {0x1B, '(', 'v', 4, 0});
        U32(out, kFeed);
    }
    out.insert(out.end(), {0x0D, 0x0C});

    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
