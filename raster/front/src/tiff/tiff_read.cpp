/*
 * Chooses a reader for an image, decides from its tags whether the rasterizer can take it, and
 * then passes line reads on to that reader. Open has to come first: it tries SimpleTiffRead,
 * replaces it with LibTiffR when the tags are not accepted, and ends in Classify. Classify sets
 * the image type or leaves through Refuse, which stores the reason. The reader stays in place
 * after a refusal, so callers must go by the result of Open and not by whether width() or
 * ReadLine() answer.
 */
#include "tiff/tiff_read.h"

namespace {

constexpr const char kPhotometricTag[] = "Photometoric(262,0x106)";
constexpr const char kBitsTag[] = "BitperSample(258,0x102)";
constexpr const char kPlanarTag[] = "PlanarConfig(284,0x11c)";
constexpr const char kSamplesTag[] = "SamplesPerPixel(277,0x115)";
constexpr const char kExtraSamplesTag[] = "ExtraSamples(338,0x152) (alpha channel)";
constexpr const char kSampleFormatTag[] = "SampleFormat(339,0x153)";
// Needs two name and value pairs, so TiffTagText must be given name2 with it; kUnsupported takes a
// single pair.
constexpr const char kMismatch[] = "Tag mismatch: %s = %d, %s = %d";
constexpr const char kUnsupported[] = "Unspported Params (tag) %s = %d";

// Whether a pixel of the photometric interpretation has `samples` colour channels.
bool SamplesFit(int photometric, int samples) {
    switch (photometric) {
        case 0:
        case 1:
            return samples == 1;
        case 2:
        case 8:
            return samples == 3;
        case 4:
            return samples == 4 || samples == 6;
        // Classify has already refused everything except 0, 1, 2, 4, 5 and 8, so only 5 arrives
        // here.
        default:
            return samples == 4;
    }
}

}  // namespace

std::string TiffTagText(const char* format, const char* name1, int value1, const char* name2, int value2) {
    char text[160];
    if (name2 == nullptr) {
        std::snprintf(text, sizeof text, format, name1, value1);
    } else {
        std::snprintf(text, sizeof text, format, name1, value1, name2, value2);
    }
    return text;
}

int TiffReadCL::Open(const char* path) {
    errorText_.clear();
    imageType_ = kTiffTypeNone;
    reader_ = std::make_unique<SimpleTiffRead>();
    // A path the first reader cannot open returns 0 at once; libtiff is tried only when the file
    // opens but its tags are not accepted.
    if (reader_->Open(path) != 1) {
        errorText_ = "File Open error";
        return 0;
    }
    if (reader_->ReadTags() != 1) {
        reader_ = std::make_unique<LibTiffR>();
        if (reader_->Open(path) != 1) {
            errorText_ = "File Open error";
            return 0;
        }
        if (reader_->ReadTags() != 1) {
            // The substitute text keeps errorText_ from staying empty, which error() relies on to
            // report the failure.
            errorText_ = reader_->errorText().empty() ? "tag read error" : reader_->errorText();
            return -1;
        }
    }
    return Classify();
}

// Returns -1 so that Classify can return the call directly. The type is reset because Classify
// assigns it before its later checks, and a refused image must not keep one.
int TiffReadCL::Refuse(std::string text) {
    errorText_ = std::move(text);
    imageType_ = kTiffTypeNone;
    return -1;
}

// Every refusal names its reason. Beyond the tags the classification looks at, images whose
// lines would be misread are refused: samples of another depth or number format than 8-bit
// unsigned (CMYK included), and pixels with more samples than their colour channels (alpha).
int TiffReadCL::Classify() {
    const TiffRLowIF& r = *reader_;
    const int photometric = r.photometric();
    const int bits = r.bits();
    switch (photometric) {
        case 0:
        case 1:
            if (bits != 1 && bits != 8)
                return Refuse(TiffTagText(kMismatch, kPhotometricTag, photometric, kBitsTag, bits));
            // Photometric 0 with 1 bit gives kTiffBitWhiteZero; photometric 1 with 8 bits gives
            // kTiffGreyBlackZero.
            imageType_ = bits == 1 ? (photometric == 1 ? kTiffBitBlackZero : kTiffBitWhiteZero)
                                   : (photometric == 1 ? kTiffGreyBlackZero : kTiffGreyWhiteZero);
            break;
        case 2:
        case 4:
        case 8:
            if (bits != 8)
                return Refuse(TiffTagText(kMismatch, kPhotometricTag, photometric, kBitsTag, bits));
            if (r.planar() != 1) return Refuse(TiffTagText(kUnsupported, kPlanarTag, r.planar()));
            // The sample count is not verified yet: photometric 4 with 5 samples is kTiffCmyk for
            // the moment, and the checks after the switch refuse it.
            imageType_ = photometric == 2   ? kTiffRgb
                         : photometric == 8 ? kTiffLab
                         : r.samples() == 6 ? kTiffSixChannel
                                            : kTiffCmyk;
            break;
        case 5:
            // Planar is tested before depth here, the reverse of the group above, so a file that
            // fails both gets the planar text.
            if (r.planar() != 1) return Refuse(TiffTagText(kUnsupported, kPlanarTag, r.planar()));
            if (bits != 8)
                return Refuse(TiffTagText(kMismatch, kPhotometricTag, photometric, kBitsTag, bits));
            imageType_ = kTiffCmyk;
            break;
        default:
            return Refuse(TiffTagText(kUnsupported, kPhotometricTag, photometric));
    }
    if (r.extraSamples() > 0) return Refuse(TiffTagText(kUnsupported, kExtraSamplesTag, r.extraSamples()));
    if (r.sampleFormat() != 1) return Refuse(TiffTagText(kUnsupported, kSampleFormatTag, r.sampleFormat()));
    if (!SamplesFit(photometric, r.samples()))
        return Refuse(TiffTagText(kUnsupported, kSamplesTag, r.samples()));
    // Refused before any line buffer is sized from it.
    if (r.GetWidth() > kTiffMaxWidth || r.height() > kTiffMaxHeight) {
        // Both limits are inclusive, so a width of 131072 still passes. The longest text has 26 +
        // 10 + 3 + 10 = 49 characters and fits.
        char text[96];
        std::snprintf(text, sizeof text, "Image size not supported: %u x %u", r.GetWidth(), r.height());
        return Refuse(text);
    }
    // Comes last, so a reason found in the tags or the size takes precedence over one found in the
    // layout.
    if (!r.layoutRefusal().empty()) return Refuse(r.layoutRefusal());
    return 1;
}

int TiffReadCL::ReadLine(uint8_t* buffer, size_t size) {
    // The reader's own ReadLine is not told the buffer size, so this is where a short buffer has
    // to be stopped.
    if (reader_ == nullptr || size < reader_->GetLineBytes()) return -1;
    return reader_->ReadLine(buffer);
}

void TiffReadCL::Rewind() {
    if (reader_ != nullptr) reader_->Rewind();
}

size_t TiffReadCL::GetLineBytes() const {
    return reader_ != nullptr ? reader_->GetLineBytes() : 0;
}
