// Writing the chart image: into a copy of the template when only its pixels
// changed, else as a new TIFF. Either way the file is written whole through the
// atomic writer, so a failed save never leaves a torn image behind.

#include <cerrno>
#include <cstring>

#include "chart/quiet_tiff.h"
#include "platform/atomic_file.h"
#include "platform/disk_space.h"
#include "workflow/chart/make_tiff_file.h"

namespace workflow {
namespace {

// 1 MiB on top of the raw pixel size in SaveNew's disk check.
constexpr uint64_t kSpareDiskBytes = 1048576;

// A growing file in memory for libtiff's client interface.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // May lie beyond the end of bytes after a seek; Read then returns 0 and Write fills the gap
    // with zeros.
    uint64_t position = 0;

    static tmsize_t Read(thandle_t handle, void* data, tmsize_t size) {
        auto* file = static_cast<MemoryFile*>(handle);
        if (size < 0 || file->position >= file->bytes.size()) return 0;
        // Cuts the request at the end of the data: 100 bytes asked for with 30 left return 30.
        const auto count = static_cast<size_t>(std::min<uint64_t>(file->bytes.size() - file->position, size));
        std::memcpy(data, file->bytes.data() + file->position, count);
        file->position += count;
        return static_cast<tmsize_t>(count);
    }
    // Exceptions must not travel through libtiff's C code, so a failed allocation is returned as
    // -1, which libtiff takes as a write error.
    static tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
        auto* file = static_cast<MemoryFile*>(handle);
        if (size < 0) return -1;
        const uint64_t end = file->position + static_cast<uint64_t>(size);
        try {
            // Grows but never truncates, so libtiff can go back and patch an offset without losing
            // what follows.
            if (end > file->bytes.size()) file->bytes.resize(end);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(size));
        file->position = end;
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        auto* file = static_cast<MemoryFile*>(handle);
        if (whence == SEEK_CUR)
            offset += file->position;
        else if (whence == SEEK_END)
            offset += file->bytes.size();
        file->position = offset;
        return offset;
    }
    // The bytes belong to SaveNew, which still needs them after TIFFClose, so nothing is released
    // here.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
    // Returning 0 declines memory mapping, and libtiff falls back to Read and Seek.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

// A nonzero result tells libtiff the message is handled, so the process-wide handlers are not
// called as well.
int SilentHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

// Needs a successful Load. Both ways write the same pixels; they differ in whether the rest of the
// template file is carried over.
int CMakeTiffFile::Save(const std::string& outputPath) const {
    if (outputPath.empty()) return kChartPathMissing;
    const uint64_t pixelBytes = uint64_t{output_.bytesPerLine} * output_.length;
    // Only a template whose strips lie one after another, holding exactly the
    // image in the machine's byte order, can take the new pixels in place.
    const bool sameByteOrder = output_.bytesPerSample == 1 || !template_.byteSwapped;
    if (!sizeChanged_ && template_.compression == COMPRESSION_NONE &&
        output_.compression == COMPRESSION_NONE && template_.stripsContiguous &&
        template_.stripBytes == pixelBytes && sameByteOrder)
        return SaveIntoTemplate(outputPath);
    return SaveNew(outputPath);
}

// Overwrites only the pixel bytes in a copy of the template, so its header, tags and other data
// reach the output unchanged.
int CMakeTiffFile::SaveIntoTemplate(const std::string& outputPath) const {
    std::vector<uint8_t> file;
    if (platform::ReadWholeFile(templatePath_, file, size_t{1} << 40) != 0) return kChartCannotOpen;
    // The offset is compared first, since the unsigned subtraction would wrap if it lay beyond the
    // end of the file.
    if (template_.firstStripOffset > file.size() || file.size() - template_.firstStripOffset < pixels_.size())
        return SaveNew(outputPath);  // the template changed under us: write the image anew
    std::memcpy(file.data() + template_.firstStripOffset, pixels_.data(), pixels_.size());
    if (platform::WriteFileAtomically(outputPath, file.data(), file.size()) != 0) return kChartShortWrite;
    return kChartOk;
}

// Encodes the whole TIFF in memory and then hands it to the atomic writer. Only the tags set below
// reach the output; other template tags are not carried over.
int CMakeTiffFile::SaveNew(const std::string& outputPath) const {
    // Counts uncompressed pixels whatever the compression: 1000 by 1000 with 4 samples of 1 byte
    // needs 4,000,000 + 1,048,576 = 5,048,576 bytes.
    const uint64_t needed =
        uint64_t{output_.width} * output_.length * output_.samplesPerPixel * output_.bytesPerSample +
        kSpareDiskBytes;
    const std::filesystem::path folder = std::filesystem::path(outputPath).parent_path();
    // A bare file name has an empty parent, hence the current folder. If the free space cannot be
    // determined, the save goes ahead.
    if (const std::optional<uint64_t> free = platform::FreeDiskBytes(folder.empty() ? "." : folder);
        free && *free < needed)
        return kChartDiskFull;

    MemoryFile memory;
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr) return kChartOutOfMemory;
        TIFFOpenOptionsSetErrorHandlerExtR(options, &SilentHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &SilentHandler, nullptr);
        // outputPath is only a label here, as all data goes through the MemoryFile callbacks. The
        // "l" fixes little-endian output on any machine.
        TIFF* tiff = TIFFClientOpenExt(outputPath.c_str(), "wl", &memory, &MemoryFile::Read,
                                       &MemoryFile::Write, &MemoryFile::Seek, &MemoryFile::Close,
                                       &MemoryFile::Size, &MemoryFile::Map, &MemoryFile::Unmap, options);
        TIFFOpenOptionsFree(options);
        if (tiff == nullptr) return kChartOutOfMemory;
        // The layout tags must be set before the first scanline, because libtiff fixes them once
        // writing begins.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, output_.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, output_.length);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, output_.bitsPerSample);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, output_.compression);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, output_.samplesPerPixel);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, output_.photometric);
        if (!output_.extraSamples.empty())
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(output_.extraSamples.size()),
                         output_.extraSamples.data());
        // The u suffix matters: the value passes through variable arguments and libtiff reads it
        // as a 32-bit unsigned.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, output_.xResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, output_.yResolution);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, output_.resolutionUnit);
        std::vector<uint8_t> line(output_.bytesPerLine);
        bool written = true;
        for (uint32_t y = 0; y < output_.length && written; ++y) {
            // libtiff may change the line it encodes, so it gets a scratch copy.
            std::memcpy(line.data(), pixels_.data() + size_t{y} * output_.bytesPerLine, line.size());
            written = TIFFWriteScanline(tiff, line.data(), y, 0) == 1;
        }
        // TIFFClose returns nothing, so flushing first is what lets a late write failure be
        // noticed.
        written = written && TIFFFlush(tiff) == 1;
        // Has to happen before memory.bytes is used, and on the failure path too, or the handle
        // would leak.
        TIFFClose(tiff);
        if (!written) return kChartReadWriteError;
    }
    const int error = platform::WriteFileAtomically(outputPath, memory.bytes.data(), memory.bytes.size());
    if (error == 0) return kChartOk;
    // Space can run out despite the earlier check, so a full disk or exhausted quota is told apart
    // from other write errors.
    return IsDiskFull(error) ? kChartDiskFull : kChartReadWriteError;
}

}  // namespace workflow
