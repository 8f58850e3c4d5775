// The reader over libtiff, for every file the own parser leaves: compressed, big-endian with
// wide samples, strips in any order, tiles. Striped images are read line by line; tiled images
// one row of tiles at a time, assembled into whole lines, since libtiff reads no lines of tiles.

#include <algorithm>
#include <cstring>
#include <new>

#include "tiff/tiff_read.h"

LibTiffR::~LibTiffR() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

int LibTiffR::Open(const char* path) {
    tiff_ = OpenTiffQuietly(path, "r", &messages_);
    if (tiff_ == nullptr) {
        error_ = true;
        return 0;
    }
    return 1;
}

int LibTiffR::ReadTags() {
    uint16_t bits = 1;
    uint16_t photometric = 0;
    uint16_t planar = 1;
    uint16_t samples = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t extraCount = 0;
    const uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_) != 1 ||
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width_) != 1) {
        Fail(messages_.firstError);
        return -1;
    }
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
    if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) == 1) photometric_ = photometric;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) == 1) extraSamples_ = extraCount;
    bits_ = bits;
    planar_ = planar;
    samples_ = samples;
    sampleFormat_ = sampleFormat;
    SetLineBytes();
    // A line is what libtiff delivers for one row; a layout where the two differ is not read.
    // The classification's refusals by tag come first.
    const tmsize_t scanline = TIFFScanlineSize(tiff_);
    if (scanline <= 0 || static_cast<size_t>(scanline) != lineBytes_)
        layoutRefusal_ = "Line size not supported";
    tiled_ = TIFFIsTiled(tiff_) != 0;
    if (tiled_ && !ReadTileLayout()) layoutRefusal_ = "Tile size not supported";
    return 1;
}

bool LibTiffR::ReadTileLayout() {
    if (TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth_) != 1 ||
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileLength_) != 1 || tileWidth_ == 0 || tileLength_ == 0) {
        return false;
    }
    // Tiles are put side by side in whole bytes; the buffers stay within one allocation of the
    // size libtiff itself may make.
    const uint64_t tileBits = uint64_t(tileWidth_) * samples_ * bits_;
    const uint64_t rows = std::min(tileLength_, height_);
    const tmsize_t tileSize = TIFFTileSize(tiff_);
    return tileBits % 8 == 0 && tileSize > 0 && tileSize <= kTiffMaxSingleAlloc &&
           rows * lineBytes_ <= uint64_t(kTiffMaxSingleAlloc);
}

bool LibTiffR::LoadTileRow(uint32_t row) {
    const uint32_t first = row - row % tileLength_;
    const uint32_t rows = std::min(tileLength_, height_ - first);
    try {
        tile_.resize(static_cast<size_t>(TIFFTileSize(tiff_)));
        band_.resize(size_t{rows} * lineBytes_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bandFirstRow_ = -1;
    const tmsize_t tileRowBytes = TIFFTileRowSize(tiff_);
    if (tileRowBytes <= 0) return false;
    for (uint32_t x = 0; x < width_; x += tileWidth_) {
        if (TIFFReadTile(tiff_, tile_.data(), x, first, 0, 0) != static_cast<tmsize_t>(tile_.size()))
            return false;
        const size_t at = static_cast<size_t>(uint64_t(x) * samples_ * bits_ / 8);
        const size_t bytes = std::min(static_cast<size_t>(tileRowBytes), lineBytes_ - at);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(&band_[size_t{r} * lineBytes_ + at], &tile_[size_t{r} * tileRowBytes], bytes);
    }
    bandFirstRow_ = first;
    return true;
}

int LibTiffR::ReadLine(uint8_t* buffer) {
    if (linesRead_ >= height_ || !layoutRefusal_.empty()) return -1;
    const uint32_t row = linesRead_++;
    if (!tiled_) return TIFFReadScanline(tiff_, buffer, row, 0) == 1 ? 0 : -1;
    if (bandFirstRow_ < 0 || row < bandFirstRow_ || row >= bandFirstRow_ + tileLength_) {
        if (!LoadTileRow(row)) return -1;
    }
    std::memcpy(buffer, &band_[size_t(row - bandFirstRow_) * lineBytes_], lineBytes_);
    return 0;
}
