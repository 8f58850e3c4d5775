#pragma once
// Print-file writers of the newer job layer. CCreatePrn owns the print file and the fixed framing and
// fixes the order of the writing steps; each plug-in derives its writer with its raster hand-off and
// its job set-up (a record table of the framing library). The print file is written whole: it
// appears at its path only when the trailer is written, and a writer that fails or is destroyed
// before leaves neither the file nor its temporary.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "common/prnfile_info.h"
#include "engine/halftone_library.h"
#include "joblayer/print_settings.h"
#include "printfile/framing.h"

namespace plugin {
class PrintFile;
}

struct SvStartProfile;
struct SvStartRequest;

namespace joblayer {

class CCreatePrn {
public:
    // Throws kRasterInvalid for a null record.
    explicit CCreatePrn(const PRNFILE_INFO* info);
    virtual ~CCreatePrn();
    CCreatePrn(const CCreatePrn&) = delete;
    CCreatePrn& operator=(const CCreatePrn&) = delete;

    virtual int StartRaster(const HalftoneParam* param, const PrintModeRow* mode, float widthInches,
                            float lengthInches);
    virtual int EndRaster();
    // Opens the print file for a writing step: "wb" starts it anew, "ab" goes on with the one this
    // writer started. kRasterInternal when open, kRasterInvalid without a print path,
    // kRasterQueryFailed when it does not open.
    virtual int Open(const char* mode);
    // Ends a writing step (the file stays unpublished); kRasterCloseError when its bytes cannot be
    // written.
    virtual int Close();
    virtual int Flush();
    // Publishes the complete print file at its path; kRasterInternal while a step is open or without
    // a print file, kRasterCloseError when it cannot be published (nothing is then left).
    int Commit();
    // One output line (all planes): 0 or a result code.
    virtual int WriteLine(const uint8_t* data, size_t count);
    // Ends whatever is in progress and drops the print file, after a failed step.
    virtual void Abort();
    // The print line width in dots, when it differs from the engine's (a line padded for the engine).
    void SetPrintLineWidth(int dots) { printLineWidth_ = dots; }
    // The output rows of the image (vertical expansion x height), for writers that size a page by rows.
    void SetImageRows(int64_t rows) { imageRows_ = rows; }
    int WriteHeader(const PrintHeaderRow* header);
    // Writes the page end and the job end, then publishes the print file.
    int WriteTrailer();

    // The margin rows the raster-conversion writers print above and below the image; 0 here.
    virtual int GetTopMargin() const { return 0; }
    virtual int GetBottomMargin() const { return 0; }

    // Writes exactly count bytes to the open file; throws kRasterInvalid (no data, no file, count 0)
    // or kRasterWriteError / kRasterDiskFull on a short write.
    void WriteBytes(const void* data, size_t count);
    void WriteBytes(const printfile::Bytes& bytes) { WriteBytes(bytes.data(), bytes.size()); }
    // The write callback of the interleave engine: writes to the print file, keeps a failure for the
    // writer and throws it into the engine.
    void WriteRasterCallback(const uint8_t* data, size_t length);
    // The result of the first failed raster write, 0 when none failed.
    int rasterWriteFailure() const { return rasterWriteFailure_; }

protected:
    // Writes to the open file; the count written (tests let it come short).
    virtual size_t PutBytes(const void* data, size_t count);
    virtual void WritePreamble();
    virtual void WriteJobSetup(const PrintHeaderRow* header);
    virtual void WritePageEnd();
    virtual void WriteJobEnd();
    bool isOpen() const { return file_ != nullptr; }

    const PRNFILE_INFO* info_;
    int rasterWriteFailure_ = 0;
    int printLineWidth_ = 0;
    int64_t imageRows_ = 0;

private:
    // Runs the writing steps between an open and a close; thrown codes become the result.
    template <typename Steps>
    int WithFile(const char* mode, Steps steps);

    std::unique_ptr<plugin::PrintFile> printFile_;
    FILE* file_ = nullptr;  // the print file's stream during a writing step
};

// The writer of HalftoneA5.
class CCreatePrnVesK : public CCreatePrn {
public:
    CCreatePrnVesK(const PRNFILE_INFO* info, std::filesystem::path nozzlePattern, uint16_t remote);
    ~CCreatePrnVesK() override;

    int StartRaster(const HalftoneParam* param, const PrintModeRow* mode, float widthInches,
                    float lengthInches) override;
    int EndRaster() override;
    int WriteLine(const uint8_t* data, size_t count) override;
    void Abort() override;

    // The job set-up records of the header row; throws kRasterInvalid for a black ink or paper code
    // the records cannot carry.
    printfile::Bytes BuildJobSetup(const PrintHeaderRow& header) const;
    // The nozzle pattern cut after its last CR FF: 0 or a result code.
    int ReadNozzlePattern(printfile::Bytes* data) const;

protected:
    void WritePreamble() override;
    void WriteJobSetup(const PrintHeaderRow* header) override;
    void WritePageEnd() override;
    void WriteJobEnd() override;
    // The interleave start's profile and page values: the paper width, top offset and page length.
    virtual const SvStartProfile& StartProfile() const;
    virtual void SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const;
    // The ink channels (bit planes) of every output line.
    virtual int Channels() const { return 8; }

private:
    void AppendNozzlePattern();

    std::filesystem::path nozzlePattern_;
    uint16_t remote_;
    uint8_t* lineBuffer_ = nullptr;  // the interleave engine's
    int lineWidth_ = 0;
    size_t planeBytes_ = 0;
    bool rasterOpen_ = false;
};

}  // namespace joblayer
