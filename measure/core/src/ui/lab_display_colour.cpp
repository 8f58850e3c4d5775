/*
 * Converts CIELAB values to display RGB through an lcms2 transform. Setup must run first to open
 * the display profile and build the transform from a Lab profile; ToRgb then encodes each value as
 * a 16-bit code, decodes it again and converts it. Without a transform ToRgb returns a fixed grey.
 */
#include "measure/core/ui/lab_display_colour.h"

#include <lcms2.h>

#include <cmath>

#include "platform/ui/display_profile.h"

namespace {

// The single-precision factors of the code: 256/257, and the L* and a*, b* scales.
constexpr float kK = 0.99610895f;
constexpr float kLowL = 652.8f;
constexpr float kHighL = 2.55f;
constexpr float kLowAb = 256.0f;

// The code back to the CIELAB value it stands for, as the transform's input.
double CodeToLab(int channel, uint16_t code) {
    if (channel == 0) return code / (static_cast<double>(kK) * kLowL);
    return code / (static_cast<double>(kK) * kLowAb) - 128.0;
}

uint8_t ChannelByte(uint16_t code) {
    // Capping matters because 65535 reads as 255.996, and adding 0.5 would pass the range of a
    // byte. 0x7F80 reads as 127.5 and gives 128.
    const float v = Icm16ToFloat(code);
    return v >= 255.0f ? 255 : static_cast<uint8_t>(v + 0.5f);
}

}  // namespace

uint16_t LabToIcm16(int channel, float value) {
    float low = 0, high = 0;
    if (channel == 0) {
        const float L = value > 100.0f ? 100.0f : value;
        low = L * kK * kLowL;
        high = L * kK * kHighL;
    } else if (channel == 1 || channel == 2) {
        const float d = (value + 128.0f) * kK;
        low = d * kLowAb;
        high = d;
    } else {
        return 0;
    }
    // The high byte comes from high and the low byte from low. For a* = 0, high is 127.502 and low
    // 32640.498, whose low byte is 128, so the code is 127 * 256 + 128 = 32640; the fraction .498
    // does not round it up.
    const int64_t lowWhole = static_cast<int64_t>(low);
    uint32_t code = static_cast<uint32_t>(static_cast<int64_t>(high) * 256 + (lowWhole & 0xFF));
    const float fraction = low - static_cast<float>(lowWhole % 65536);
    if (fraction >= 0.5f && fraction < 1.0f) ++code;
    return static_cast<uint16_t>(code);
}

float Icm16ToFloat(uint16_t code) {
    return static_cast<float>(code >> 8) + static_cast<float>(code & 0xFF) / 256.0f;
}

int GetDisplayProfile(std::vector<uint8_t>& profile) {
    // Without a colour-managed desktop the display is taken as sRGB.
    profile = platform::ui::DisplayIccProfile();
    return 0;
}

LabDisplayTransform::~LabDisplayTransform() {
    // The transform goes before the display profile it was made from.
    if (transform_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
    if (displayProfile_ != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(displayProfile_));
}

int LabDisplayTransform::Setup(const std::string& labProfile) {
    std::vector<uint8_t> displayProfile;
    if (GetDisplayProfile(displayProfile) != 0) return kNoDisplayProfile;
    cmsHPROFILE display = displayProfile.empty()
                              ? cmsCreate_sRGBProfile()
                              : cmsOpenProfileFromMem(displayProfile.data(),
                                                      static_cast<cmsUInt32Number>(displayProfile.size()));
    if (display == nullptr) return kDisplayProfileUnreadable;
    // Stored at once so that the destructor closes it whichever way Setup ends.
    displayProfile_ = display;
    cmsHPROFILE lab = cmsOpenProfileFromFile(labProfile.c_str(), "r");
    // A Lab profile that is absent or of another colour space is not an error: Setup returns 0 and
    // ToRgb falls back to grey.
    if (lab == nullptr) return 0;
    if (cmsGetColorSpace(lab) == cmsSigLabData) {
        transform_ = cmsCreateTransform(lab, TYPE_Lab_DBL, display, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_HIGHRESPRECALC);
    }
    // The finished transform no longer needs this profile.
    cmsCloseProfile(lab);
    return 0;
}

uint32_t LabDisplayTransform::ToRgb(float L, float a, float b) const {
    if (transform_ == nullptr) return kNoTransformGrey;
    // The round trip through the code rounds the input to the steps of the 16-bit encoding.
    const cmsCIELab in = {CodeToLab(0, LabToIcm16(0, L)), CodeToLab(1, LabToIcm16(1, a)),
                          CodeToLab(2, LabToIcm16(2, b))};
    uint16_t out[3] = {};
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), &in, out, 1);
    return MakeRgb(ChannelByte(out[0]), ChannelByte(out[1]), ChannelByte(out[2]));
}
