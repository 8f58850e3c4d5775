#pragma once
// Text set into a grey bitmap, for drawing text into images that are not on
// screen (the chart image). Needs a running QGuiApplication for its fonts; may be
// called from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

struct TextBlock {
    std::string face;     // a family fontconfig knows; else the default interface font
    int pixelHeight = 0;  // character height in pixels
    bool alignRight = false;
    int rotation = 0;   // quarter turns, counter-clockwise, 0 to 3
    int boxWidth = -1;  // the box in the image's orientation; -1 = as the text needs
    int boxHeight = -1;
    std::string text;  // UTF-8
};

enum class TextResult {
    kOk,
    kEmpty,       // no text, or a box without area
    kFontFailed,  // no font of that height, or no font system
    kDrawFailed,  // the bitmap could not be made
};

// The box the text takes in the image's orientation: word breaks inside the box
// width (the height for quarter turns 1 and 3), and the laid-out extent where the
// box gives -1.
TextResult MeasureTextBlock(const TextBlock& block, int& width, int& height);

// The text black on white, antialiased, in the box of MeasureTextBlock, turned by
// its rotation: width x height 8-bit grey values, line after line, 0 being black.
TextResult RenderTextBlock(const TextBlock& block, std::vector<uint8_t>& grey, int& width, int& height);

}  // namespace platform::ui
