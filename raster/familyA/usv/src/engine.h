#pragma once
// The engine record of the usv library: the job values, what the table files gave, the line store and
// the planner state. Internal to the library; callers see only the handle of usv.h.

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "usv.h"

namespace usv {

// Last-error codes of the engine.
enum Error : int {
    kNoFreeSlot = 1,
    kNotReady = 3,         // a pass needs lines that have not arrived yet
    kOutOfMemory = 4,
    kBadTable = 5,         // a table file missing, too short, or holding a value out of range
    kBadJob = 6,           // a job value the library does not support
    kWriteFailed = 7,
    kNoRule = 8,           // a feed code, mode number or mask combination outside the tables
    kFinished = 9,         // the page is printed: the normal end of a flush
    kCannotPlace = 10,
    kSlotWithoutMemory = 11,
    kLineTooWide = 12,
};

// Thrown inside the library and turned into a 0 result and a last-error code at its entry points.
struct Failure {
    int code;
};

inline constexpr int kMaxChannels = 12;
inline constexpr int kUnbounded = 16777215;
inline constexpr int kComputed = -100;

// The decoded mode word.
struct ModeBits {
    int variant = 0;
    bool mirrored = false;
    int modeClass = 0;
    int bitsPerPixel = 1;
    int paperKind = 0;  // 0 cut sheet, 3 continuous
    bool nextPageReset = true;
    bool formFeed = false;
    bool extended = false;    // bit 10
    bool weave106 = false;    // bit 10 or 14
    bool bit14 = false;
    bool sizeOnly = false;
    bool anyMedia = false;
    bool rotation = false;
};

// Table 1001.
struct VerticalParams {
    int threshold = 253;
    int topOffset = 0;
    int topPosition = 0;
    int dotSizeMode = 1;
    int topSkip = 0;
    int selector = 0;
    int horizontalUnit = 0;
    int maxChannelOffset = 0;  // before the bits-per-pixel factor
    int bottomEntry = 0;
    int printableLength = 0;
    int bottomDistance = 0;
};

// Feature flags, table 1014.
enum Flag {
    kTwoByteColour = 0,
    kCarriageReturn,
    kPositionByDotSize,
    kExtendedRaster,
    kAbsolutePosition,
    kLongFeed,
    kFullHorizontal,
    kEndOfPass,
    kInterleaveCommand,
    kDotSizeCommand,
    kDirection,
    kColourSet,
};

// The print mode chosen from the model tables.
struct PrintMode {
    int modeNumber = 0;
    int secondNumber = -1;
    int dotSizeByte = 0;
    int nozzleResolution = 0;
    int pitch = 1;
    std::vector<uint8_t> interleave;  // one byte, or the string of table 1107
    int switchValue = -1;              // colour/monochrome switch; -1 none
    int bodyStart = INT32_MIN;         // INT32_MIN: not given
    int topStart = INT32_MIN;
    int blackSelector = 0;
    bool splitPass = false;
    int weaveFlag = 0;
    int bottomLengthCode = 0;
    int escM = -1;  // ESC ( m value, -1 none
    int payloadNumber = -1;
    int rotationKind = 0;
    bool clearBottomDistance = false;
    int feedBase = 0;
    int topShift = 0;
    bool skipLeadingBlank = false;
    int paperKindOverride = -1;
};

// Geometry of one weave phase.
struct Phase {
    std::array<int, 5> c{};  // nozzle counts c0 to c4
    int passesPerLine = 1;    // V
    int interleave = 1;       // k
    int modeNumber = 0;
    // Mask translation tables: [set][pass * k + position][byte], set 0 whole, 1 and 2 the halves.
    std::array<std::vector<std::array<uint8_t, 256>>, 3> tables;
    int Span() const { return c[0] + c[1] + c[2] + c[4]; }
    int Block() const { return c[0] + c[1] + c[2] + c[3] + c[4]; }
};

// One planning row.
struct Row {
    int start = 0;
    int passCount = kComputed;
    int feedCode = -4;
    std::vector<int> feeds;
    std::vector<uint16_t> masks;
    int option = 0;
    int phase = 2;
    int end = 0;
    int feedBase = 0;
    int passesOverride = -1;
    int interleaveOverride = -1;
    int extraNozzles = 0;
    int startOffset = -1;
    bool used = false;
};

struct Slot {
    int32_t line = -1;
    uint16_t mask = 0xFFFF;
    bool free = true;
    uint8_t* data = nullptr;
    std::array<int32_t, kMaxChannels> firstColumn{};
    std::array<int32_t, kMaxChannels> trailing{};
    std::array<uint8_t, kMaxChannels> blank{};
    std::array<uint8_t, kMaxChannels> done{};
    bool Complete() const;
};

struct Nozzle {
    int line = 0;
    Slot* slot = nullptr;
    uint16_t mask = 0xFFFF;
    int tableSet = 0;  // 0 the middle mask's tables; 1 and 2 their halves for the last and first masks
    bool off = true;
};

struct PlannerState {
    int passCounter = -1;
    int row = 0;
    int passInRow = -1;
    int top = 0;
    int verticalPosition = 0;
    bool endOfData = false;
    bool passPrinted = false;
    bool jobStarted = false;
    int lastLine = 0;
    int lastDataRing = -1;
    int pendingFeed = 0;
    int bottomStart = 0;
    int pageLength = 0;
    int remaining = 0;  // the distance recorded at the bottom transition
    bool finished = false;
    int bodyPasses = 0;
    int entryFeed = 0;
    int lastBodyFeed = 0;
    int firstBottomBodyFeed = 0;
    std::array<int, 6> rotation{};  // sequence rotation of each row's feeds
    // The first line the nozzles may print outside the bottom transition (a print mode with a bottom
    // length).
    int windowFrom = INT32_MIN;
    // Rows 0 and 1: from their first line on, which lines the following rows print with every pass.
    std::array<int, 2> followFrom{};
    std::array<std::vector<uint8_t>, 2> followCovered;
    std::array<Row, 6> rows;
};

}  // namespace usv

struct UsvEngine;

namespace usv {

// usv_open with the last-error code of a failed open given back (the handle is null then).
int OpenEngine(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass,
               uint32_t modeWord, int32_t xOffset, int32_t bytesPerLine, int32_t lineCount, UsvTableSource* source,
               UsvPageLength* pageLength, int* lastError);

}  // namespace usv

struct UsvEngine {
    // Job values.
    int inkSet = 0;
    int channels = 0;
    int hRes = 0, vRes = 0;
    int mediaClass = 0;
    int xOffset = 0;
    int bytesPerLine = 0;
    int lineCount = 0;
    int pageLength = 0;
    bool hasPad = false;
    int dotIndexValue = -1;
    std::array<int, usv::kMaxChannels> channelShift{};  // horizontal offsets in bits
    bool hasChannelShift = false;
    int extra = 0;
    usv::ModeBits mode;
    UsvTableSource* source = nullptr;
    int lastError = 0;

    // Tables.
    usv::VerticalParams vertical;
    std::array<int, 12> flags{};
    usv::PrintMode print;
    std::array<usv::Phase, 6> phases;
    std::array<int, usv::kMaxChannels> offsets{};  // vertical line offsets by channel
    std::array<int, usv::kMaxChannels> order{};    // channels by decreasing offset
    int maxOffset = 0;
    std::vector<uint8_t> payload;
    bool payloadGiven = false;

    // Line geometry.
    int stored = 0;  // S
    int k2 = 1;
    int coarseX = 0;
    int fineBits = 0;
    int filler = 0;
    int slotBytes = 0;
    int parityReference = 0;

    // Line store.
    std::vector<usv::Slot> slots;
    std::vector<uint8_t> block;
    int ringSize = 0;
    std::vector<int> ringLast;
    std::vector<uint8_t> passBuffer, codeBuffer, zeroLine;

    // Planner.
    usv::PlannerState state;
    usv::PlannerState snapshot;
    std::vector<usv::Nozzle> nozzles;
    int nozzleCapacity = 0;

    int Flag(usv::Flag f) const { return flags[f]; }
    int Bits() const { return mode.bitsPerPixel; }
    int Pitch() const { return print.pitch; }
    // The stored lines hold one pixel per dot of the horizontal resolution, and the printer takes head
    // positions in the same unit; the coarse x offset is kept in the offset unit (the horizontal
    // resolution capped at 720 dpi unless the tables ask for the full one). Dots of the horizontal
    // resolution in one unit of the coarse offset:
    int DotsPerOffsetUnit() const {
        if (Flag(usv::kFullHorizontal) != 0 || hRes <= 720) return 1;
        return hRes / 720;
    }
};
