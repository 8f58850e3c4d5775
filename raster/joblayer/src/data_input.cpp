#include "joblayer/data_input.h"

#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "plugin/result_codes.h"
#include "tiff/tiff_handle.h"

namespace joblayer {

// Output channel k takes input channel source[k]; the dark and light inks of a pair sit side by side
// in the chart and apart in the engine's order, and the light inks and light black are complemented.
const ChannelMove kVesKChannelMoves[8] = {
    {0, 0, false}, {4, 1, true},  {1, 2, false}, {5, 3, true},
    {2, 4, false}, {3, 5, false}, {6, 6, true},  {7, 7, true},
};

CDataModify::CDataModify(int width, int inBytesPerPixel, int outBytesPerPixel, int expand)
    : width_(width), inBytes_(inBytesPerPixel), outBytes_(outBytesPerPixel), expand_(expand) {}

int CDataModify::Prepare(size_t size) {
    Release();
    try {
        work_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    return kRasterOk;
}

int CDataModify::Release() {
    std::vector<uint8_t>().swap(work_);
    return kRasterOk;
}

int CDataModify::ApplyTo(const uint8_t* in, size_t inBytes, uint8_t* line, size_t lineBytes) {
    if (in == nullptr || line == nullptr || inBytes > lineBytes) return kRasterInvalid;
    std::memcpy(line, in, inBytes);
    std::memset(line + inBytes, 0, lineBytes - inBytes);
    return Apply(line);
}

int CDataModifyExp::Apply(uint8_t* line) {
    uint8_t* work = GetWorkBuffer();
    const int bytes = GetInBytesPerPixel();
    if (line == nullptr || work == nullptr || bytes != GetOutBytesPerPixel()) return kRasterInvalid;
    std::memcpy(work, line, GetInLineSize());
    const int expand = GetExpand();
    for (int j = GetWidth() * expand; j-- > 0;) {
        std::memcpy(line + size_t(j) * bytes, work + size_t(j / expand) * bytes, size_t(bytes));
    }
    return kRasterOk;
}

CDataModifyNtoM::CDataModifyNtoM(int width, int inChannels, int outChannels,
                                 std::span<const ChannelMove> moves)
    : CDataModify(width, inChannels, outChannels, 1) {
    const size_t out = outChannels > 0 ? size_t(outChannels) : 0;
    from_.assign(out, 0);
    keep_.assign(out, 0);
    flip_.assign(out, 0);
    for (const ChannelMove& move : moves) {
        if (move.source >= inChannels || move.target >= outChannels) continue;
        from_[move.target] = move.source;
        keep_[move.target] = 0xFF;
        flip_[move.target] = move.complement ? 0xFF : 0;
    }
}

namespace {

// The channel moves over a line. For the pixel sizes of the common charts the sizes are known to the
// compiler and the tables are copied to the stack, where no store into the line can reach them.
template <int kIn, int kOut>
void MovePixels(const uint8_t* in, uint8_t* out, int width, int inBytes, int outBytes, const uint8_t* from,
                const uint8_t* keep, const uint8_t* flip) {
    const int inStep = kIn > 0 ? kIn : inBytes;
    const int outStep = kOut > 0 ? kOut : outBytes;
    uint8_t localFrom[kOut > 0 ? kOut : 1], localKeep[kOut > 0 ? kOut : 1], localFlip[kOut > 0 ? kOut : 1];
    if constexpr (kOut > 0) {
        std::memcpy(localFrom, from, kOut);
        std::memcpy(localKeep, keep, kOut);
        std::memcpy(localFlip, flip, kOut);
        from = localFrom;
        keep = localKeep;
        flip = localFlip;
    }
    for (int i = 0; i < width; ++i) {
        const uint8_t* source = in + size_t(i) * inStep;
        uint8_t* pixel = out + size_t(i) * outStep;
        for (int k = 0; k < outStep; ++k) pixel[k] = uint8_t((source[from[k]] & keep[k]) ^ flip[k]);
    }
}

#if defined(__x86_64__)
// The moves of a pixel of up to 16 bytes as one byte shuffle of the 16 bytes from its start, written
// as 16 bytes: the bytes past the pixel are the next pixel's, which is written after it. Takes the
// pixels from the first whose 16 bytes lie inside both lines; returns how many it did.
__attribute__((target("ssse3"))) int ShufflePixels(const uint8_t* in, uint8_t* out, int width, size_t inStep,
                                                   size_t outStep, size_t inBytes, size_t outBytes,
                                                   const uint8_t* from, const uint8_t* keep, const uint8_t* flip) {
    alignas(16) uint8_t index[16] = {}, keepLanes[16] = {}, flipLanes[16] = {};
    std::memcpy(index, from, outStep);
    std::memcpy(keepLanes, keep, outStep);
    std::memcpy(flipLanes, flip, outStep);
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(index));
    const __m128i keepMask = _mm_load_si128(reinterpret_cast<const __m128i*>(keepLanes));
    const __m128i flipMask = _mm_load_si128(reinterpret_cast<const __m128i*>(flipLanes));
    int i = 0;
    for (; i < width && i * inStep + 16 <= inBytes && i * outStep + 16 <= outBytes; ++i) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * inStep));
        const __m128i moved = _mm_xor_si128(_mm_and_si128(_mm_shuffle_epi8(pixel, shuffle), keepMask), flipMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * outStep), moved);
    }
    return i;
}

// Asked while the plug-in's statics are made, so the processor's features are read first.
const bool kHasByteShuffle = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
#endif

}  // namespace

void CDataModifyNtoM::Move(const uint8_t* in, uint8_t* out) const {
    const int inBytes = GetInBytesPerPixel();
    const int outBytes = GetOutBytesPerPixel();
    int done = 0;
#if defined(__x86_64__)
    if (kHasByteShuffle && inBytes > 0 && inBytes <= 16 && outBytes > 0 && outBytes <= 16) {
        done = ShufflePixels(in, out, GetWidth(), size_t(inBytes), size_t(outBytes), GetInLineSize(),
                             GetOutLineSize(), from_.data(), keep_.data(), flip_.data());
    }
#endif
    // The rest, and every pixel where there is no shuffle.
    auto move = &MovePixels<0, 0>;
    if (inBytes == 8 && outBytes == 8) move = &MovePixels<8, 8>;
    if (inBytes == 10 && outBytes == 10) move = &MovePixels<10, 10>;
    move(in + size_t(done) * inBytes, out + size_t(done) * outBytes, GetWidth() - done, inBytes, outBytes,
         from_.data(), keep_.data(), flip_.data());
}

int CDataModifyNtoM::Apply(uint8_t* line) {
    uint8_t* work = GetWorkBuffer();
    if (line == nullptr || work == nullptr) return kRasterInvalid;
    std::memcpy(work, line, GetOutLineSize() > GetInLineSize() ? GetOutLineSize() : GetInLineSize());
    Move(work, line);
    return kRasterOk;
}

int CDataModifyNtoM::ApplyTo(const uint8_t* in, size_t inBytes, uint8_t* line, size_t lineBytes) {
    // A source line shorter than the modifier's goes through the work buffer like any other.
    if (in == nullptr || line == nullptr || inBytes < GetInLineSize() || lineBytes < GetOutLineSize())
        return CDataModify::ApplyTo(in, inBytes, line, lineBytes);
    Move(in, line);
    std::memset(line + GetOutLineSize(), 0, lineBytes - GetOutLineSize());
    return kRasterOk;
}

namespace {

std::vector<ChannelMove> IdentityMoves(int channels) {
    std::vector<ChannelMove> moves;
    for (int k = 0; k < channels && k < 8; ++k) moves.push_back({uint8_t(k), uint8_t(k), false});
    return moves;
}

}  // namespace

CDataModifyNto8::CDataModifyNto8(int width, int inChannels, std::span<const ChannelMove> moves)
    : CDataModifyNtoM(width, inChannels, 8,
                      moves.empty() ? std::span<const ChannelMove>(IdentityMoves(inChannels)) : moves) {}

CDataInput::CDataInput(int width, int height, int samplesPerPixel, int outChannels, int expandX, int expandY,
                       bool trackExtent)
    : width_(width),
      height_(height),
      samples_(samplesPerPixel),
      extentCount_(width * expandX),
      outChannels_(outChannels),
      expandX_(expandX),
      expandY_(expandY),
      trackExtent_(trackExtent) {}

int CDataInput::Open() {
    if (!source_.empty() || !line_.empty()) return kRasterInternal;
    if (width_ <= 0 || samples_ <= 0 || outChannels_ <= 0 || expandX_ <= 0 || expandY_ <= 0)
        return kRasterInternal;
    // The line must also hold the source line before the modifiers turn it into the output line.
    const size_t lineSize = GetLineSize() > GetSourceLineSize() ? GetLineSize() : GetSourceLineSize();
    try {
        source_.assign(GetSourceLineSize(), 0);
        line_.assign(lineSize, 0);
    } catch (const std::bad_alloc&) {
        Release();
        return kRasterNoMemory;
    }
    extentStart_ = 0;
    extentCount_ = expandX_ * width_;
    lineIndex_ = -1;
    ended_ = false;
    return kRasterOk;
}

int CDataInput::ReadLine(uint8_t** line) {
    if (source_.empty() || line_.empty()) return kRasterInternal;
    // Past the end of the image every call reports the end, never a repetition of the last line.
    if (ended_) return 1;
    ++lineIndex_;
    int result = kRasterOk;
    if (lineIndex_ % expandY_ == 0) {
        result = ReadSourceLine();
        if (result == 1) ended_ = true;
        if (result != kRasterOk) return result;
        if (trackExtent_) {
            result = UpdateExtent();
            if (result != kRasterOk) return result;
        }
        // The first modifier writes the line from the source line, the others modify it in place.
        if (modifiers_.empty()) {
            std::memset(line_.data(), 0, line_.size());
            std::memcpy(line_.data(), source_.data(), GetSourceLineSize());
        } else {
            result = modifiers_.front()->ApplyTo(source_.data(), GetSourceLineSize(), line_.data(), line_.size());
        }
        for (size_t m = 1; m < modifiers_.size() && result == kRasterOk; ++m)
            result = modifiers_[m]->Apply(line_.data());
    }
    if (line != nullptr) *line = line_.data();
    return result;
}

int CDataInput::Close() {
    Release();
    return kRasterOk;
}

void CDataInput::Release() {
    std::vector<uint8_t>().swap(source_);
    std::vector<uint8_t>().swap(line_);
    modifiers_.clear();
}

int CDataInput::AddModifier(std::unique_ptr<CDataModify> modifier) {
    if (!modifier) return kRasterInvalid;
    try {
        modifiers_.push_back(std::move(modifier));
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    // The work buffer holds the whole line, whichever of the modifier's sizes is the larger.
    return modifiers_.back()->Prepare(line_.size() > GetLineSize() ? line_.size() : GetLineSize());
}

int CDataInput::FindExtent(const uint8_t* line, int pixels, int bytesPerPixel, uint8_t fill, int* first,
                           int* count) {
    if (line == nullptr || first == nullptr || count == nullptr) return kRasterInvalid;
    int firstInked = -1, lastInked = -1;
    for (int i = 0; i < pixels; ++i) {
        for (int b = 0; b < bytesPerPixel; ++b) {
            if (line[size_t(i) * bytesPerPixel + b] != fill) {
                if (firstInked < 0) firstInked = i;
                lastInked = i;
                break;
            }
        }
    }
    *first = firstInked < 0 ? 0 : firstInked;
    *count = firstInked < 0 ? 0 : lastInked - firstInked + 1;
    return kRasterOk;
}

CDataInputTiff::CDataInputTiff(std::string path, int outChannels, int expandX, int expandY, bool trackExtent,
                               uint16_t samplesPerPixel)
    : CDataInput(0, 0, 0, outChannels, expandX, expandY, trackExtent),
      path_(std::move(path)),
      wantedSamples_(samplesPerPixel) {}

CDataInputTiff::~CDataInputTiff() {
    Release();
}

int CDataInputTiff::Open() {
    if (tiff_ != nullptr) return kRasterInvalid;
    try {
        messages_ = std::make_unique<TiffMessages>();
        // Read, not mapped: the chart is read once from start to end, and copying scanlines out of a
        // mapping faults in every page of it.
        tiff_ = OpenTiffQuietly(path_.c_str(), "rm", messages_.get());
        if (tiff_ == nullptr) return kRasterQueryFailed;
        uint32_t width = 0, height = 0;
        uint16_t samples = 0;
        int result = kRasterOk;
        if (TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
            TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) != 1 ||
            TIFFGetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 || width > 0x7FFFFFF ||
            height > 0x7FFFFFF) {
            result = kRasterReadError;
        } else {
            width_ = static_cast<int>(width);
            height_ = static_cast<int>(height);
            samples_ = samples;
            fill_ = 0;
            if (TIFFScanlineSize64(tiff_) != static_cast<uint64_t>(GetSourceLineSize()))
                result = kRasterReadError;
        }
        if (result == kRasterOk) result = CDataInput::Open();
        if (result != kRasterOk) Release();
        return result;
    } catch (...) {
        Release();
        return kRasterInternal;
    }
}

void CDataInputTiff::Release() {
    CDataInput::Release();
    if (tiff_ != nullptr) TIFFClose(tiff_);
    tiff_ = nullptr;
}

int CDataInputTiff::CheckTiff(TiffInfo* info) const {
    return ReadTiffInfo(path_.c_str(), info, wantedSamples_);
}

int CDataInputTiff::ReadSourceLine() {
    if (tiff_ == nullptr || SourceBuffer() == nullptr || GetLineIndex() % GetExpandY() != 0)
        return kRasterInvalid;
    const int row = GetLineIndex() / GetExpandY();
    if (row >= height_) return 1;
    return TIFFReadScanline(tiff_, SourceBuffer(), static_cast<uint32_t>(row), 0) == 1 ? kRasterOk
                                                                                       : kRasterReadError;
}

int CDataInputTiff::UpdateExtent() {
    int first = 0, count = 0;
    const int found = FindExtent(SourceBuffer(), width_, samples_, fill_, &first, &count);
    if (found != kRasterOk) return found;
    extentStart_ = first * GetExpandX();
    extentCount_ = count * GetExpandX();
    return kRasterOk;
}

}  // namespace joblayer
