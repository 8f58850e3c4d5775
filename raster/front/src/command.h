#pragma once
// Turns a job record into the argument list of the embedded rasterizer.

#include <array>
#include <string>

#include "common/prnfile_info.h"
#include "family_a_model.h"

// Decimal (or other radix) text of a number, written into a 1024-byte buffer.
char* LongToStr(long value, char* buffer, int radix);

class CCommand {
public:
    static constexpr int kListSize = 78;
    static constexpr int kValueCount = 17;

    explicit CCommand(const FamilyAModel& model = HalftoneA1Model()) : model_(model) {}
    virtual ~CCommand() { FreeArgs(); }
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Fills the argument list; 0, kRasterNoMemory, kRasterInternal or kRasterInvalid.
    int MakeArgs(const PRNFILE_INFO* info, const char* resourceFolder);
    // Index of the first media row for the job's media and resolutions, or -1.
    static int FindMode(const PRNFILE_INFO* info, const FamilyAModel& model = HalftoneA1Model());
    // Index of the first key row for the job's media key and resolutions, or -1.
    static int FindKeyMode(const PRNFILE_INFO* info, const FamilyAModel& model);
    // Fills the key values from a row of the media table; 0, kRasterInternal or kRasterInvalid.
    int SetValues(int row, const PRNFILE_INFO* info, const char* resourceFolder);
    int SetValues(const MediaModeRow& row, const PRNFILE_INFO* info, const char* resourceFolder);
    void FreeArgs();

    int argc() const { return argc_; }
    char** argv() { return argv_.data(); }
    const char* value(int index) const { return values_[index].c_str(); }

private:
    int CopyArg(int index, const char* text, int failure);
    int KeyCount() const;

    const FamilyAModel& model_;
    int argc_ = 0;
    std::array<char*, kListSize> argv_{};
    std::array<std::string, kValueCount> values_;
};

// The p_path value of a paper code (3 hand, 259 roll, 0xFF01 sheet feeder), or -1.
int PaperPathOfCode(int32_t paperCode);
