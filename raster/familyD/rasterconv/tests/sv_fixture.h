#pragma once
// The SV resources of a small test printer, written from a plain description with the resource writer,
// and the library's parameter records that go with it.

#include <cstdint>
#include <vector>

#include "rasterconv/qoma.h"
#include "rasterconv/sv_writer.h"
#include "test_client.h"

inline constexpr uint32_t kTestInkTable = 0x101;
inline constexpr uint32_t kTestWeave = 0x200;
inline constexpr int32_t kTestMode = 1;

// A printer with four inks (ids 1 to 4, colour codes 0, 1, 2, 4; code 0 black), 180 nozzles per plane at
// pitch 1 and one main section feeding a whole head per pass.
struct TestPrinter {
    SvModelDefinition model;
    SvInkTable inks;
    SvWeave weave;

    TestPrinter();
    void Install(TestClient& client) const;
};

// The same printer in generation E's layouts (format 4, version 1): no shift tables, no mask kind.
struct TestPrinterE : TestPrinter {
    TestPrinterE();
    void Install(TestClient& client) const;
};

// The generation-E printer with every optional block of the weave resource: a pattern, a cycle and a
// byte-mask record, switching with a plane code table two wide, a repeat plane, a dot switch and a
// density split; its main section carries a mask-index list.
TestPrinterE FullPrinterE();

// Shift tables of one phase at one input byte per output byte: every byte is sent as it is.
std::vector<uint16_t> IdentityShiftTables();

// A section of the given kind and positions.
SvSection Section(int16_t kind, int32_t first, int32_t last, std::vector<int16_t> feeds,
                  std::vector<std::pair<int16_t, int16_t>> ranges);

// A main section from row 0 to the bottom with the given feeds and nozzle ranges.
SvSection MainSection(std::vector<int16_t> feeds, std::vector<std::pair<int16_t, int16_t>> ranges);

struct QomaPassPlan;

// From the planner's current pass to its last: how many nozzles of `plane` print each row of
// [0, bottom). Empty when a pass prints outside those rows or the planner fails.
std::vector<int> PrintedRowCounts(QomaPassPlan* planner, int32_t plane, int32_t bottom);

struct TestJobArguments {
    QomaMode mode{kTestMode, 2};
    QomaGeometry geometry{94, 1000, 4, 0};
    int8_t perPlane[16] = {};
    QomaOptions options{0, 0, perPlane, 0};
    QomaHeadSize headSize{};

    TestJobArguments() { options.perPlane = perPlane; }
    TestJobArguments(const TestJobArguments&) = delete;
    TestJobArguments& operator=(const TestJobArguments&) = delete;
};
