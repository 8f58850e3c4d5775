#pragma once
// The front end's wrapper of the halftone library: it fills the colour and halftone parameter
// records, builds the colour-option lists, creates up to two colour objects from the numbered
// resource files (or installs the built-in grid), creates the halftone object and drives the line
// loop.

#include <cstdint>
#include <memory>

#include "builtin_grid.h"
#include "cmm_misc.h"
#include "engine/halftone_library.h"
#include "para_set.h"

class InputChainCL;
class OutputCL;

class OxhtInterface {
public:
    virtual ~OxhtInterface() = default;
    // 0, 1 (halftone parameters refused), 2 (CmNew failed), 4 (a resource missing or refused) or
    // 16384 (colour options refused).
    virtual int SetupCm(const ColorRecord& color, const PageRecord& page, const ParaSetCL& para,
                        int table) = 0;
    virtual void SetupGrid(const PageRecord& page, int table) = 0;
    // 0, 2, 5 or 255.
    virtual int Run(InputChainCL* input, OutputCL* output, const ParaSetCL& para, char** argv, int argc) = 0;
    virtual int Finish() = 0;
    virtual void SetHtTypeX(int value) = 0;
    virtual int DumpLut(int table, int mode) = 0;
    virtual int DumpLutBinary(int table) = 0;
};

// Results of the wrapper.
enum OxhtResult : int {
    kOxhtOk = 0,
    kOxhtParamRefused = 1,
    kOxhtFailed = 2,
    kOxhtResource = 4,
    kOxhtCloseFailed = 5,
    kOxhtDiskFull = 6,  // the volume of the print file is full
    kOxhtReadFailed = 7,  // an input line could not be read
    kOxhtNoParam = 255,
    kOxhtOptions = 16384,
};

class Oxht26 final : public OxhtInterface {
public:
    Oxht26();
    ~Oxht26() override;
    int SetupCm(const ColorRecord& color, const PageRecord& page, const ParaSetCL& para, int table) override;
    void SetupGrid(const PageRecord& page, int table) override;
    int Run(InputChainCL* input, OutputCL* output, const ParaSetCL& para, char** argv, int argc) override;
    int Finish() override;
    void SetHtTypeX(int value) override { halftoneParam_.mode = value; }
    int DumpLut(int table, int mode) override;
    int DumpLutBinary(int table) override;

    const HalftoneParam& halftoneParam() const { return halftoneParam_; }
    const CmParam& cmParam(int table) const { return cmParams_[table]; }
    CmOutput* output(int table) const { return outputs_[table]; }
    // The colour table of an index as a CmTable: the built-in grid or the colour object's table.
    const CmTable* Table(int table) const;

private:
    bool FillHalftoneParam(const PageRecord& page, const ParaSetCL& para);
    void ReleaseTable(int table);

    std::unique_ptr<Rc5CmmMiscCL> options_[2];
    CmParam cmParams_[2]{};
    HalftoneParam halftoneParam_{};
    CmObject* colourObjects_[2]{};
    CmOutput* outputs_[2]{};
    std::unique_ptr<BuiltinGrid> grids_[2];
    CmOutput gridOutputs_[2]{};
    int halftoneParamSet_ = 0;
    int32_t adjustment_[9]{};  // the text-configured engine's adjustment record
};

// Builds the colour-option list of a colour table from the parameter set; false when an option is
// refused (a message says which).
bool BuildColourOptions(const ParaSetCL& para, Rc5CmmMiscCL* options);

// Creates the halftone object and feeds it its resources; false (with a message) on failure.
bool get_zavo_resource(HalftoneParam* param, CmOutput* outputs[2], const ParaSetCL& para,
                       HalftoneObject** handle);
