#pragma once
// Readers of the chart and measurement text files: a header of keyword lines, a
// format section naming the columns, and a data section of one row per patch.
//
// Read() gives 0, an OR of the reader flags below, or a negative result. The flags
// are ORed, never added, so that two reasons never read as a third.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "measure/core/text_line.h"

// Reader flags.
inline constexpr int kMeasFlagFormat = 0x1;       // no acceptable format line
inline constexpr int kMeasFlagData = 0x2;         // bad, missing or miscounted data
inline constexpr int kMeasFlagStructure = 0x3;    // format markers incomplete
inline constexpr int kMeasFlagRowCount = 0x4;     // row-count keyword missing or not positive
inline constexpr int kMeasFlagObjects = 0x10000;  // object table missing or miscounted

// Negative results.
inline constexpr int kMeasOpenFailed = -4;
inline constexpr int kMeasReadFailed = -5;
inline constexpr int kMeasException = -10;
inline constexpr int kMeasBadArgument = -11;

inline constexpr int kGradColumns = 16;
using GradRow = std::array<int32_t, kGradColumns>;
using LabValue = std::array<double, 3>;

// Token helpers shared by the readers.
std::vector<std::string_view> SplitTokens(std::string_view line, std::string_view delimiters);
bool IsIntegerToken(std::string_view token);
bool IsRealToken(std::string_view token);
bool SameText(std::string_view a, std::string_view b);                // ignoring ASCII case
bool StartsWithText(std::string_view text, std::string_view prefix);  // ignoring ASCII case

class IMeasFile {
public:
    virtual ~IMeasFile() = default;
    // Reads path with the given column selection; each call starts from a reset reader.
    virtual int Read(const char* path, const char* selection);
    // Maps flags to -15 with detail bits (flags 0x1 to 0x20 give bits 0x20 to 0x400);
    // a result of 0 or below is returned unchanged.
    virtual int MapErrorFlags(int flags, int32_t* detail) const;

protected:
    virtual void Reset() = 0;
    virtual int SetFieldSelection(const char* selection) = 0;
    virtual int ParseKeywordLine(const char* line) = 0;
    virtual int ParseFormatLine(const char* line) = 0;
    virtual int ParseDataLine(const char* line) = 0;

    // The common loop over an open file. A file of blocks (multiBlock) holds one
    // header, data section and END_DATA after another; only the first block needs
    // the format section, and the file may end between blocks.
    int ReadOpenFile(FILE* file, bool multiBlock);
    virtual bool MultiBlock() const { return false; }
    virtual void BeginBlock() {}

    TextLineBlock block_;
};

struct GradHeader {
    int32_t numberOfSets;
    int32_t numberOfGrad;
    int32_t inkType;
    int32_t selectedCount;
};

// Integer device values, up to 16 columns a row.
class CGradFile : public IMeasFile {
public:
    CGradFile() { CGradFile::Reset(); }
    int GetHeader(GradHeader* out) const;
    // All rows; result 2 without rows, 4 without a positive row count, 2 when the
    // number of rows differs from it.
    int GetRows(std::vector<GradRow>& out) const;
    const std::vector<GradRow>& Rows() const { return rows_; }

protected:
    void Reset() override;
    int SetFieldSelection(const char* selection) override;
    int ParseKeywordLine(const char* line) override;
    int ParseFormatLine(const char* line) override;
    int ParseDataLine(const char* line) override;

    int32_t numberOfSets_ = -1;
    int32_t rowCount_ = 0;
    int32_t numberOfGrad_ = -1;
    int32_t inkType_ = -1;
    int32_t selectedCount_ = -1;
    int32_t expectedColumns_ = 0;
    int32_t formatColumns_ = 0;
    bool selected_[kGradColumns] = {};
    std::vector<GradRow> rows_;
};

// One object of the chart image's colours: its number, its colour count and its
// first row among all rows of the file.
struct TiffGradObject {
    int32_t number = 0;
    int32_t colourCount = 0;
    int32_t firstRow = 0;
};

// The colours of the chart image's objects: several blocks, each naming objects.
class CTiffGradFile : public CGradFile {
public:
    CTiffGradFile() { ClearObjects(); }
    // Also maps 0x10000, 0x20000, 0x40000 to 0x8000, 0x10000, 0x20000.
    int MapErrorFlags(int flags, int32_t* detail) const override;
    // The first object with the number; the output stays as set when none matches.
    int FindObject(TiffGradObject* out, int32_t number) const;
    int GetObjectRows(std::vector<GradRow>& out, int32_t firstRow, int32_t rowCount) const;
    void ClearObjects();
    const std::vector<TiffGradObject>& Objects() const { return objects_; }

protected:
    void Reset() override {
        CGradFile::Reset();
        ClearObjects();
    }
    bool MultiBlock() const override { return true; }
    int ParseKeywordLine(const char* line) override { return ParseObjectLine(line); }
    void BeginBlock() override;
    int ParseObjectLine(const char* line);

private:
    int32_t numberOfObjects_ = 0;
    TiffGradObject current_;
    std::vector<TiffGradObject> objects_;
};

struct ChartIdHeader {
    int32_t numberOfGrad;
    int32_t addRowLength;
    int32_t addRowNum;
    int32_t idRowPos;
    int32_t idColPos;
    int32_t idThreshold;
    int32_t idInterpolation;
};

// The identification patches' settings and colour table.
class CChartIDFile : public CGradFile {
public:
    CChartIDFile() { CChartIDFile::Reset(); }
    int GetIDHeader(ChartIdHeader* out) const;

protected:
    void Reset() override;
    int ParseKeywordLine(const char* line) override { return ParseIDLine(line); }
    int ParseIDLine(const char* line);

private:
    ChartIdHeader id_{};
};

struct MeasHeader {
    int32_t numberOfSets;
    int32_t rowLength;  // LGOROWLENGTH
    char instrument[64];
    int32_t sourceSeen;    // a MEASUREMENT_SOURCE line was read
    int32_t illumination;  // 0 D50
    int32_t observer;      // 0 two degrees
    int32_t whiteBase;     // 0 absolute
    int32_t filter;        // 0 UV cut or unknown, 1 none, -1 other
};

// CIELAB values of the Lab_L, Lab_a and Lab_b columns.
class CMeasFile : public IMeasFile {
public:
    CMeasFile() { CMeasFile::Reset(); }
    int GetHeader(MeasHeader* out) const;
    int GetRows(std::vector<LabValue>& out) const;

protected:
    void Reset() override;
    int SetFieldSelection(const char* selection) override;
    int ParseKeywordLine(const char* line) override;
    int ParseFormatLine(const char* line) override;
    int ParseDataLine(const char* line) override;

private:
    MeasHeader header_{};
    int32_t rowCount_ = -1;
    int32_t column_[3] = {-2, -2, -2};
    int32_t expectedColumns_ = 0;
    std::vector<LabValue> rows_;
};
