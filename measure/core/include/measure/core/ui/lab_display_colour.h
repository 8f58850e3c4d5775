#pragma once
// CIELAB to display colours for the measuring plug-ins' grids: the colour goes
// through the 16-bit Lab code of the colour path, then through a LittleCMS transform
// from the plug-in's CIELAB profile to the display's profile (the X display's
// _ICC_PROFILE when a colour-managed desktop has set it, else sRGB).

#include <cstdint>
#include <string>
#include <vector>

// Results of SetupColorTransform.
inline constexpr int kNoDisplayProfile = -12;
inline constexpr int kDisplayProfileUnreadable = -4;

// 16-bit Lab code of one channel (0 L*, 1 a*, 2 b*; any other gives 0).
uint16_t LabToIcm16(int channel, float value);
// high byte + low byte / 256.
float Icm16ToFloat(uint16_t code);

// An RGB value with red in the low byte, green next, blue next.
inline constexpr uint32_t MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
    return r | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}
inline constexpr uint8_t RedOf(uint32_t rgb) { return rgb & 0xFF; }
inline constexpr uint8_t GreenOf(uint32_t rgb) { return (rgb >> 8) & 0xFF; }
inline constexpr uint8_t BlueOf(uint32_t rgb) { return (rgb >> 16) & 0xFF; }
inline constexpr uint32_t kWhite = MakeRgb(255, 255, 255);
// The colour of a cell when no transform could be made.
inline constexpr uint32_t kNoTransformGrey = MakeRgb(128, 128, 128);

class LabDisplayTransform {
public:
    LabDisplayTransform() = default;
    ~LabDisplayTransform();
    LabDisplayTransform(const LabDisplayTransform&) = delete;
    LabDisplayTransform& operator=(const LabDisplayTransform&) = delete;

    // labProfile: the plug-in's CIELAB profile. 0, kNoDisplayProfile or
    // kDisplayProfileUnreadable. A Lab profile that cannot be used leaves no
    // transform (cells then show grey) and still gives 0.
    int Setup(const std::string& labProfile);
    bool HasTransform() const { return transform_ != nullptr; }
    // The display colour of a CIELAB value.
    uint32_t ToRgb(float L, float a, float b) const;

private:
    void* displayProfile_ = nullptr;
    void* transform_ = nullptr;
};

// The display profile's bytes (an sRGB built-in when empty): 0, or kNoDisplayProfile when the
// display has none.
int GetDisplayProfile(std::vector<uint8_t>& profile);
