#pragma once
// The interleave output: hands every halftoned line to the interleave engine, which
// appends the printer's raster commands to the print file.

#include <memory>
#include <string>

#include "output/output.h"
#include "para_set.h"

class SvOutCL : public OutputCL {
public:
    // width in dots, channels of the output type, path of the print file.
    SvOutCL(int hRes, int vRes, int outputBits, int vConversion, int fast720, const ParaSetCL& para,
            int width, int channels, std::string path);
    ~SvOutCL() override;
    // Opens the print file and starts the engine with the weave's overlap mode; false on failure.
    bool Start(int overlapMode);
    uint8_t** GetBuffer() override;
    uint8_t** PutLine(uint8_t** buffers) override;
    void Close() override;
    bool DiskFull() const override;

    // The interleave code after the adjustment for the output bits; -1 when it cannot be used.
    static int AdjustSvCode(int svCode, int outputBits);

protected:
    int width_;
    int linesPerCall_ = 1;
    uint8_t* buffers_[16] = {};

private:
    int hRes_;
    int vRes_;
    int outputBits_;
    int vConversion_;
    int fast720_;
    const ParaSetCL& para_;
    int channels_;
    std::string path_;
    bool started_ = false;
    bool spoolOpen_ = false;
};

// Hands v_conversion + 1 lines per call.
class SvOutV2CL final : public SvOutCL {
public:
    SvOutV2CL(int hRes, int vRes, int outputBits, int vConversion, int fast720, const ParaSetCL& para,
              int width, int channels, std::string path);
    uint8_t** GetBuffer() override;
    uint8_t** PutLine(uint8_t** buffers) override;
};

// Chooses the weave by the sv_prt and sv_type parameters and starts the interleave output;
// null on failure (message printed). Codes 2 and 12 clear para's parity-sum flags (countdot2).
std::unique_ptr<SvOutCL> MakeSvOut(ParaSetCL& para, const PageRecord& page, int width, int channels,
                                   const std::string& path);
