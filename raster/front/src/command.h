#pragma once
// Turns a job record into the argument list of the embedded rasterizer.

#include <array>
#include <string>

#include "common/prnfile_info.h"

// Decimal (or other radix) text of a number, written into a 1024-byte buffer.
char* LongToStr(long value, char* buffer, int radix);

class CCommand {
public:
    static constexpr int kListSize = 76;
    static constexpr int kValueCount = 15;

    CCommand() = default;
    virtual ~CCommand() { FreeArgs(); }
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Fills the argument list; 0, kRasterNoMemory, kRasterInternal or kRasterInvalid.
    int MakeArgs(const PRNFILE_INFO* info, const char* resourceFolder);
    // Index of the first media row for the job's media and resolutions, or -1.
    static int FindMode(const PRNFILE_INFO* info);
    int SetValues(int row, const PRNFILE_INFO* info, const char* resourceFolder);
    void FreeArgs();

    int argc() const { return argc_; }
    char** argv() { return argv_.data(); }
    const char* value(int index) const { return values_[index].c_str(); }

private:
    int CopyArg(int index, const char* text, int failure);

    int argc_ = 0;
    std::array<char*, kListSize> argv_{};
    std::array<std::string, kValueCount> values_;
};
