#pragma once
// The records the embedded rasterizer's keywords set: the colour-adjustment
// record, the page record and the parameter set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Colour adjustments handed word for word to the colour engine.
struct ColorRecord {
    int32_t lead = 0;  // stays 0
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t saturation = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t cmSubType = 0;
    int32_t mediaKind = 0;
    int32_t cmKind = 0;
    int32_t intent = 0;        // intent of the colour table being set up
    int32_t blackPercent = 0;  // 0, 25 or 50
};
static_assert(sizeof(ColorRecord) == 48);

// Page geometry and halftone choices; its first seven words go to the halftone
// parameters as they stand.
struct PageRecord {
    int32_t htType = 0;
    int32_t htSubType = 0;
    int32_t inputLayout = 0;
    int32_t outputType = 0;
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t outputBits = 0;
    int32_t fast720 = 0;
    int32_t hConversion = 0;
    int32_t vConversion = 0;
    int32_t lineWidth = 0;  // dots
    int32_t edge = 0;
};
static_assert(sizeof(PageRecord) == 48);

// Where the border lies around the image: its unit (0 mm, 1 pixels), four numbers
// and a hexadecimal value.
struct BorderInfo {
    int unit = 0;
    std::array<int, 4> numbers{-1, -1, -1, -1};
    unsigned hexValue = 0;
};

// The keyword sets of the family-A models: the base set, and the base set with the paper-path and
// extension keywords inserted after "cntdt2out" (every later id raised by 2).
enum class KeywordSet : uint8_t { kBase, kPaperPath };

// Input kinds, chosen from the leading arguments.
enum InputKind : int { kInputTiff = 0, kInputPattern = 1, kInputConstant = 2, kInputNone = 3 };

class ParaSetCL {
public:
    static constexpr size_t kNameLimit = 1023;
    static constexpr size_t kInkIdSize = 40;
    static constexpr size_t kToneTableSize = 1024;

    // Resource-file settings. SetRcDir ends a non-empty folder with "/"; false when
    // it does not fit. SetRcList: 1 accepted, 0 no memory, -1 syntax error.
    bool SetRcDir(const char* path);
    void SetRcFname(const char* name);
    void SetRcExt(const char* extension);
    int SetRcList(const char* text);

    int expandY = 1;
    int expandX = 1;
    int resCnvMode = 0;
    int resCnvValue = 0;
    int outBitOfs = 0;
    int linesPerCall = 2;
    int inputKind = kInputNone;
    std::vector<std::string> inputNames;
    int inputCmyk = 0;
    int ink1 = 100;  // -1 when the list is used
    int ink2 = 200;
    int inkT = 400;
    int outputBits = 1;
    std::array<int, 4> ink1List{-1, -1, -1, -1};
    std::array<int, 3> ink2List{-1, -1, -1};
    int blackInkMode = 1;
    int intent = 0;
    int intent2 = -1;
    std::optional<std::array<uint8_t, kInkIdSize>> inkId;
    std::optional<std::vector<uint8_t>> iwId;  // up to 8 bytes
    std::optional<std::string> calibData1;     // first calibration-data item
    std::optional<std::string> calibData2;     // second calibration-data item
    std::optional<int> gamma;
    int toneMode = 0;  // 0 unset, 1 RGB, 2 CMYK
    std::array<uint8_t, kToneTableSize> toneTable{};
    std::optional<int> dutyFactor;  // 1024 is full duty
    std::string calTag;
    std::string calTbl;
    int customLutSwitch = -1;
    int customLutRegion = -1;
    int clearOff = -1;
    BorderInfo border;
    std::optional<int> htHtTypeX;
    int channelOrderMode = 0;
    std::array<int, 16> channelOrder{1, 0, 2, 0, 3, 4};
    int channelOrderLength = 0;
    int tiffDumpCount = 0;
    std::array<int, 16> tiffDumpChannels{};
    int leftMargin = 0;
    bool centerX = false;
    bool centerY = false;
    int topMargin = 0;
    int topMode = 0;
    int paperLength = 7560;
    int svMode = 2;  // interleave code
    int microDot = 1;
    int overlapMode = 0;
    int biD = 0;
    std::string svPrt;   // interleave printer key, up to 15 characters
    std::string svType;  // weave-mode name, up to 15 characters
    int dispTbl = 0;
    int fModule = 2;
    int spcChk = 1;
    int countDotMode = 1;
    int countDotFileOut = 0;
    int vdotFlag = 0;
    double vdotSmall = 0;
    double vdotMiddle = 0;
    int countdot2 = 0;
    std::string countDotName = "count.dot";
    std::string outName = "spool.tmp";
    std::string paraFile;
    std::string memLogName;
    int repeatCount = 1;
    int imgBuf = 0;
    int dmmyExec = 0;
    std::string rcDir;
    std::string rcFname = "zavoc";
    std::string rcExt = "hrc";
    std::vector<std::pair<int, std::string>> rcList;

    // The keyword set the parameter reader applies, and the two keywords only the paper-path set has.
    KeywordSet keywords = KeywordSet::kBase;
    int paperPath = 0;          // 1 ASF, 2 HAND, 3 ROLL
    int32_t extensionParam = 0;  // the job's flags word
    // Whether a throw from the output's Close reaches the rasterizer's driver unchanged.
    bool closeUnguarded = false;

    // Derived by the parameter check from the input and the page record.
    bool channelFileSource = false;
    int lineBits = 0;
    int lineBytes = 0;
    int outputLines = 0;
};
