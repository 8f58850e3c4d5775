#pragma once
// Synthetic test patterns from a ".pat" text file: the image is divided into a grid of
// cells, every cell has one value per channel, with an optional boundary along the right
// and bottom edge of every cell and an optional duty limit per cell row.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/input_chain.h"

// The loaded pattern (one per process: every load starts it afresh).
struct PatternState {
    int width = 0;
    int height = 0;
    int xdiv = 0;
    int ydiv = 0;
    int channels = 3;
    float ka = 1;
    float kb = 0;
    std::vector<std::vector<uint8_t>>
        planes;  // channels + 1 planes of ydiv x xdiv; the last holds duty limits
    std::vector<int> columnEnds;
    std::vector<int> rowEnds;
    bool boundary = false;
    int boundaryWidth = 0;
    std::vector<uint8_t> boundaryColor;
    std::array<float, 702> variables{};
    // Parse position of the data lines.
    int channel = 0;
    int row = 0;
    // Line position of the generated image.
    int nextLine = 0;
    int lineRow = 0;
    bool lastWasCell = true;
    bool lastOfRow = false;

    uint8_t& Cell(int plane, int r, int c) { return planes[plane][size_t(r) * xdiv + c]; }
};

// Loads the pattern file into the process-wide state; false on failure (message printed).
bool getp(const char* path, int width, int height, int defaultChannels, int* xdiv, int* ydiv,
          std::vector<std::vector<uint8_t>>** planes);
// The loaded pattern, or null.
PatternState* CurrentPattern();
void ReleasePattern();

class PatInputCL final : public InSrcCL {
public:
    // The error flag is set when the file does not load or the channel count has no type.
    PatInputCL(const char* path, int width, int height);
    ~PatInputCL() override;
    bool ReadLine(uint8_t* line) override;
    void LimitConst(CmykLimitCL& limit) override;
    void Rewind() override;

    // For the dot counter.
    int xdiv() const;
    const std::vector<int>& columnEnds() const;
    int boundaryWidth() const;
    bool lastWasCell() const;
    bool lastOfRow() const;
    int CellValue(int row, int column, int channel) const;

private:
    bool loaded_ = false;
};
