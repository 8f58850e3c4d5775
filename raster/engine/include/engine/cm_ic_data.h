#pragma once
// The ic_data block of the text-configured colour engine: ink and id-row counts, the reference id
// rows, the channel pairs of the job's colour conversion, the level-correction constants, and the
// mode line that says how id rows become rank values at the job's resolutions.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int32_t kIcNone = -999;  // "none" or "any"
inline constexpr int32_t kIcMaxChannels = 20;
inline constexpr int32_t kIcMaxIdRows = 3;

enum IcMode : int32_t { kIcSingle = 0, kIcDual = 1, kIcKvdRate = 2, kIcNoMode = 3 };

struct IcModeRecord {
    int32_t hRes;  // -999: any
    int32_t vRes;
    int32_t code1;  // the code letter's character value: 'a', 'm' or 'n'
    int32_t row1;   // id row number, from 1
    int32_t rates[3];  // kvdrate: percent per dot size
    int32_t code2;     // dual
    int32_t row2;
    int32_t code3;
    int32_t row3;
    int32_t mode;  // IcMode
};

struct IcDataRecord {
    int32_t versionFlag;  // 0 when the version line was accepted
    char conversionName[20];
    int32_t conversionSelector;  // -999 while no line is accepted
    int32_t firstChannels[kIcMaxChannels];
    int32_t secondChannels[kIcMaxChannels];
    IcModeRecord mode;
    int32_t idRows[kIcMaxIdRows][kIcMaxChannels];
    int32_t inkNum;
    int32_t idRow;
    int32_t defaultIdStep;
    int32_t defaultIdLowestValue;
    int32_t defaultRankLowerLimit;
    int32_t defaultRankUpperLimit;
    int32_t defaultNcRange;
};

// A family's reader of a keyword line: (line, keyword, value out) -> 0 or 768.
using IcTagReader = int32_t (*)(std::string_view line, std::string_view keyword, int32_t* value);

// What the block is matched against.
struct IcDataJob {
    int32_t inkKind;
    const char* inkSetName;  // at most 15 characters, may be empty
    int32_t hRes;
    int32_t vRes;
    IcTagReader tagReader = nullptr;  // null: IcTagIntValue
};

// Reads the block into the record (zeroed first): 0 or 768.
int32_t CmIcParseIcData(IcDataRecord* record, const IcDataJob& job, const uint8_t* text, size_t length);

// The value of a keyword line "<keyword=digits>" (anything after the ">" is ignored; no digits read
// as 0): 0, or 768 when the line does not begin with "<", the keyword and "=", has no ">", or holds
// another character than a digit before it.
int32_t IcTagIntValue(std::string_view keyword, std::string_view line, int32_t* value);
