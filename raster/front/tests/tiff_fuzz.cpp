#include "tiff_fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input/sources.h"
#include "tiff/tiff_read.h"

namespace {

constexpr int kLinesRead = 64;
// Lines of the reader alone beyond this are not read (the source refuses them first).
constexpr size_t kLargestLineRead = 1 << 20;

const std::string& ScratchPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tiff_fuzz_" + std::to_string(getpid()) + ".tif"))
            .string();
    return path;
}

}  // namespace

int FuzzTiffRead(const uint8_t* data, size_t size) {
    const std::string& path = ScratchPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The path the rasterizer takes: the source sizes its line from the image.
    {
        TiffInputCL source(path.c_str());
        if (!source.error()) {
            std::vector<uint8_t> line(static_cast<size_t>(source.lineBytes()));
            for (int i = 0; i < kLinesRead && source.ReadLine(line.data()); ++i) {
            }
            source.Rewind();
            source.ReadLine(line.data());
        }
    }
    // The reader alone, with a buffer of exactly its line size.
    TiffReadCL reader;
    if (reader.Open(path.c_str()) == 1 && reader.GetLineBytes() <= kLargestLineRead) {
        std::vector<uint8_t> line(reader.GetLineBytes());
        for (int i = 0; i < kLinesRead && reader.ReadLine(line.data(), line.size()) == 0; ++i) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
