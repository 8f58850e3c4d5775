#pragma once
// The family-D print-file writer: the job-language preamble and two remote-mode header blocks, the
// printer set-up, the raster data through the raster-conversion library (which writes its commands
// into the print file through the callbacks filled here), the page format with the nozzle pattern, and
// the job end. HalftoneD1 and HalftoneD2 differ only in the two page-end lengths.

#include <cstdint>
#include <filesystem>
#include <string>

#include "joblayer/create_prn.h"
#include "rasterconv/model.h"
#include "rasterconv/qoma.h"

namespace familyD {

// What the writers of the two families and their plug-ins differ in: the page-end feed of a job with
// the nozzle pattern at 720 and at 1440 rows per inch, the paper code printed without margins, whether
// a nozzle-pattern job prints with a fifth of the margin rows, where the library's mode number comes
// from, the printer set-up's form, the library generation and the name prefix of its SV resources.
struct BrnVariant {
    int32_t pageEnd720;
    int32_t pageEnd1440;
    int32_t noMarginPaper = 259;
    bool patternMarginsDivided = true;
    bool modeFromColumn13 = false;  // else the low byte of the row's selector column
    bool shortPrinterSetup = false;  // no sheet-feeder command; colour mode before the page length
    QomaGeneration generation = kQomaGenerationD;
    const char* svPrefix = "";  // SV resource n is <prefix><n in hexadecimal>.bin
};
inline constexpr BrnVariant kBrnD1{640, 1300};
inline constexpr BrnVariant kBrnD2{660, 1330};
inline constexpr BrnVariant kBrnE1{660, 1330, 3, false, true, true, kQomaGenerationE, "Brn"};

// Maps a raster-conversion library code to a job result.
int QomaErrorToResult(int32_t code);

// The page values of the printer set-up and of the page end.
struct BrnPageValues {
    int32_t pageLength;
    int32_t top;
    int32_t bottom;
    int32_t width;
    int32_t paperLength;
};

// The library's parameter records of one job.
struct QomaParams {
    QomaMode mode{};
    QomaGeometry geometry{};
    QomaOptions options{};
    QomaHeadSize headSize{};
    QomaCallbacks callbacks{};
    int32_t sizes[3] = {};
    int32_t leftOffset = 0;
    uint8_t inkIds[8] = {};
    int8_t perPlane[16] = {};
};

// Where the library finds its SV resources: the folder of "<number in hexadecimal>.bin" files.
struct QomaResourceContext {
    std::filesystem::path folder;
    const char* prefix;
};

class CCreatePrnBrn : public joblayer::CCreatePrn {
public:
    CCreatePrnBrn(const PRNFILE_INFO* info, std::filesystem::path resourceFolder, uint16_t remote,
                  BrnVariant variant);
    ~CCreatePrnBrn() override;

    // Sets up and starts the library's job and page; the print file stays open for the rows.
    int StartRaster(const HalftoneParam* param, const joblayer::PrintModeRow* mode, float widthInches,
                    float lengthInches) override;
    // One output row of eight planes; the first row is preceded by the top margin's blank rows.
    int WriteLine(const uint8_t* data, size_t count) override;
    // The bottom margin's blank rows, the page end and the job end of the library, and the close.
    int EndRaster() override;
    void Abort() override;
    int GetTopMargin() const override { return topMargin_; }
    int GetBottomMargin() const override { return bottomMargin_; }

    // The two remote-mode header blocks (job records, then media and user settings).
    printfile::Bytes BuildJobSetup() const;
    // The printer set-up that opens the raster part.
    printfile::Bytes PrinterSetup() const;
    const QomaParams& params() const { return params_; }
    const BrnPageValues& pageValues() const { return page_; }

protected:
    const BrnVariant& variant() const { return variant_; }
    void WritePreamble() override;
    void WriteJobSetup(const joblayer::PrintHeaderRow* header) override;
    void WritePageEnd() override;
    void WriteJobEnd() override;

private:
    void SetupQomaParams(const joblayer::PrintModeRow& mode, int64_t pageRows, int32_t bytesPerRow);
    void FillQomaCallbacks();
    void SetupPageFormat(int32_t pageRows, float widthInches);
    // Draws `count` blank rows from the next row on.
    int DrawBlankRows(int count);
    int DrawRow(const uint8_t* rows);
    // Ends (or aborts) the library job in whatever state it is, once.
    void EndLibraryJob();

    std::filesystem::path resourceFolder_;
    uint16_t remote_;
    BrnVariant variant_;
    QomaParams params_{};
    QomaResourceContext resources_;
    QomaJob* job_ = nullptr;
    bool pageOpen_ = false;
    bool drawFailed_ = false;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
    int32_t bytesPerRow_ = 0;
    int64_t nextRow_ = 0;
    std::basic_string<uint8_t> band_;
    BrnPageValues page_{};
};

}  // namespace familyD
