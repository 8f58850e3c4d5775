/*
 * Drives the engine from open to close with doubles in place of the colour engine and halftone
 * method, and checks resource file naming and the shift register on their own. The fixture puts
 * the doubles into the global operation tables and writes small files whose text is their own
 * number. Opening the engine then walks both resource chains through those files, while the
 * doubles note in gSeen what reached them. Both tables are put back after each test, and the live
 * count of the memory manager shows whether an open or close left anything behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "engine/shift_register.h"
#include "engine_test_support.h"
#include "temp_folder.h"

namespace {

// What the colour and halftone doubles saw.
struct Seen {
    // These copies hold the data pointers as passed. Tests look at their count and length only,
    // since the memory behind them may be gone once the open returns.
    std::vector<CmOption> options;
    std::vector<uint8_t> optionBytes;  // the byte behind each option 1024
    int32_t halftoneFirst = 700;       // first halftone resource; the chain runs 700, 701, 702
    std::vector<int32_t> halftoneRead;
    int32_t finishValues[2] = {-1, -1};
    int32_t bands = 0;
    int32_t resets = 0;
};
Seen gSeen;
// Its address serves as a non-null handle or context wherever one is needed; nothing here reads
// its value.
int gToken = 0;

ColourEngineOps ColourDouble() {
    ColourEngineOps ops{};
    ops.create = [](const CmParam* cm, const HalftoneParam*, int32_t, int32_t* first, void** engine) {
        // Cleared on each create, so a test that opens the engine in a loop sees the options of
        // the latest open alone.
        gSeen.options.clear();
        gSeen.optionBytes.clear();
        for (int32_t i = 0; cm->optionList && i < cm->optionList->count; ++i) {
            const CmOption& option = cm->optionList->entries[i];
            gSeen.options.push_back(option);
            if (option.code == kCmOptionMarker)
                gSeen.optionBytes.push_back(*static_cast<const uint8_t*>(option.data));
        }
        *first = 5;  // one colour resource
        *engine = &gToken;
        // The cast fixes the lambda's return type to int32_t, whatever the type of the status
        // constant.
        return static_cast<int32_t>(kHtOk);
    };
    // Ends the colour chain after its single block, so resource 5 is the one colour file an open
    // needs.
    ops.setResource = [](void*, const uint8_t*, size_t, int32_t* next) {
        *next = kNoResource;
        return static_cast<int32_t>(kHtOk);
    };
    ops.output = [](void*) -> void* { return &gToken; };
    ops.destroy = [](void*) { return static_cast<int32_t>(kHtOk); };
    return ops;
}

HalftoneMethodOps MethodDouble() {
    HalftoneMethodOps ops{};
    ops.create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first, void** object) {
        *first = gSeen.halftoneFirst;
        *object = &gToken;
        return static_cast<int32_t>(kHtOk);
    };
    ops.setResource = [](void*, const uint8_t* block, size_t length, int32_t* next) {
        // The block's text is the number in its file name, so halftoneRead records which files
        // were really loaded, not just which were asked for.
        const int32_t number = std::stoi(std::string(block, block + length));
        gSeen.halftoneRead.push_back(number);
        *next = number < 702 ? number + 1 : kNoResource;
        return static_cast<int32_t>(kHtOk);
    };
    ops.halftone = [](void*, const HalftoneBand&) {
        ++gSeen.bands;
        return static_cast<int32_t>(kHtOk);
    };
    ops.resetRandom = [](void*) {
        ++gSeen.resets;
        return static_cast<int32_t>(kHtOk);
    };
    ops.destroy = [](void*) { return static_cast<int32_t>(kHtOk); };
    ops.finish = [](void*, int32_t value1, int32_t value2) {
        gSeen.finishValues[0] = value1;
        gSeen.finishValues[1] = value2;
        return static_cast<int32_t>(kHtOk);
    };
    return ops;
}

class EngineTopTest : public MemJobTest {
protected:
    void SetUp() override {
        MemJobTest::SetUp();
        gSeen = Seen{};
        // The tables are saved before the doubles go in; TearDown would otherwise put the doubles
        // back and leak them into later tests.
        savedColour_ = gColourEngines;
        savedMethods_ = gHalftoneMethods;
        gColourEngines[0] = ColourDouble();
        gHalftoneMethods[1] = MethodDouble();
        EngineInstallFamily(kEngineFamilyB);
        // The pattern pads to three digits, so colour resource 5 is looked up as Nir005.bin.
        for (const char* number : {"005", "700", "701", "702"})
            folder_.Write(std::string("Nir") + number + ".bin", number);
        SetResourcePattern(folder_.path().c_str(), "Nir%3.3d.bin");
        ht_.inkSetType = 16;
        params_ = EngineParams{0, &cm_, 0, nullptr, 0, &ht_, 0, 0, &params_};
    }
    void TearDown() override {
        gColourEngines = savedColour_;
        gHalftoneMethods = savedMethods_;
    }

    platform::test_support::TempFolder folder_{"engine_top"};
    CmParam cm_{};
    HalftoneParam ht_{};
    EngineParams params_{};
    std::array<ColourEngineOps, kColourEngineCount> savedColour_{};
    std::array<HalftoneMethodOps, kHalftoneMethodCount> savedMethods_{};
};

TEST_F(EngineTopTest, RefusedOpensLeaveNothing) {
    struct Case {
        const char* name;
        int32_t version;
        EngineParams params;
        int32_t status;
    };
    const EngineParams good = params_;
    // Each variant differs from the working record in one field, so the status can be traced to
    // that field.
    EngineParams noHalftone = good, noSecond = good, noContext = good;
    noHalftone.halftoneParam = nullptr;
    noSecond.colourKind = 1;
    noContext.resourceContext = nullptr;
    const Case cases[] = {
        {"version 2", 2, good, kHtBadArgument},
        {"no halftone record", 1, noHalftone, kHtBadArgument},
        {"two colour objects, no second record", 1, noSecond, kHtBadArgument},
        {"no resource context: no file loads", 1, noContext, kHtUnknownMethod},
    };
    for (const Case& c : cases) {
        // Restarts the memory manager for each case, so the live count below belongs to this open
        // alone.
        MemInit();
        EngineContext* context = reinterpret_cast<EngineContext*>(&gToken);  // must be cleared
        EXPECT_EQ(EngineOpen(&context, c.version, &c.params), c.status) << c.name;
        EXPECT_EQ(context, nullptr) << c.name;
        EXPECT_EQ(MemLiveCount(), 0) << c.name;
    }
}

TEST_F(EngineTopTest, MissingFileInTheHalftoneChainFreesEverything) {
    // The chain breaks in the middle: 700 is read and names 701, which cannot be loaded, so 702 is
    // never reached. The open has to give back what it had already taken by then.
    std::filesystem::remove(folder_.path() / "Nir701.bin");
    EngineContext* context = nullptr;
    EXPECT_EQ(EngineOpen(&context, 1, &params_), kHtUnknownMethod);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(gSeen.halftoneRead, std::vector<int32_t>{700});
    EXPECT_EQ(MemLiveCount(), 0);
}

TEST_F(EngineTopTest, OpenReadsBothChainsFinishesAndCloseReleasesEveryHandle) {
    params_.halftoneOption1 = 11;
    params_.halftoneOption2 = 22;
    EngineContext* context = nullptr;
    ASSERT_EQ(EngineOpen(&context, 1, &params_), kHtOk);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(gSeen.halftoneRead, (std::vector<int32_t>{700, 701, 702}));
    EXPECT_EQ(gSeen.finishValues[0], 11);
    EXPECT_EQ(gSeen.finishValues[1], 22);
    EXPECT_EQ(context->colourB, nullptr);
    // Shows that an open engine does hold handles; without this the zero after the close would
    // prove nothing.
    EXPECT_GT(MemLiveCount(), 0);
    EXPECT_EQ(EngineClose(context), kHtOk);
    EXPECT_EQ(MemLiveCount(), 0);
    EXPECT_EQ(EngineClose(nullptr), kHtOk);
}

TEST_F(EngineTopTest, TheMarkerByteOfTheParametersReachesTheColourEngine) {
    const uint8_t callerMarker = 7;
    const int32_t gamma = 180;
    // The caller's marker byte is 7 while the parameters carry 1, so the byte seen by the engine
    // tells which of the two won. The second case reuses this array with a count of 1, which hides
    // the marker entry.
    const CmOption withMarker[] = {{1, &gamma, sizeof gamma}, {kCmOptionMarker, &callerMarker, 1}};
    struct Case {
        const char* name;
        CmOptionList list;
        size_t seenCount;
    };
    const Case cases[] = {
        {"list holds 1024", {2, withMarker}, 2},
        {"list lacks 1024", {1, withMarker}, 2},
        {"empty list", {0, nullptr}, 1},
    };
    // 0x301 has the low byte 0x01, hence the single 1 expected in optionBytes.
    params_.option1024A = 0x301;  // only the low byte counts
    for (const Case& c : cases) {
        cm_.optionList = &c.list;
        EngineContext* context = nullptr;
        ASSERT_EQ(EngineOpen(&context, 1, &params_), kHtOk) << c.name;
        // A list that already has the marker keeps its length of 2, while the other two grow by
        // one, from 1 to 2 and from 0 to 1.
        EXPECT_EQ(gSeen.options.size(), c.seenCount) << c.name;
        EXPECT_EQ(gSeen.optionBytes, std::vector<uint8_t>{1}) << c.name;
        // The marker comes last in all three cases, and its length of 1 sets it apart from the
        // four-byte gamma entry.
        EXPECT_EQ(gSeen.options.back().length, 1u) << c.name;
        EXPECT_EQ(withMarker[1].data, &callerMarker);  // the caller's list is never changed
        EXPECT_EQ(EngineClose(context), kHtOk);
    }
    // A count of 3 with no entries behind it must be refused before the list is walked.
    const CmOptionList broken{3, nullptr};
    cm_.optionList = &broken;
    EngineContext* context = nullptr;
    EXPECT_EQ(EngineOpen(&context, 1, &params_), kHtBadArgument);
    EXPECT_EQ(MemLiveCount(), 0);
}

TEST_F(EngineTopTest, BandAndPageResetGoThroughTheFamilyOperations) {
    EXPECT_EQ(EngineBand(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, 0), kHtBadArgument);
    EXPECT_EQ(EngineResetPage(nullptr), kHtBadArgument);
    EngineContext* context = nullptr;
    ASSERT_EQ(EngineOpen(&context, 1, &params_), kHtOk);
    EXPECT_EQ(EngineBand(context, nullptr, nullptr, 0, 0, 8, 0, 1, 0, 0, 0), kHtOk);
    EXPECT_EQ(EngineResetPage(context), kHtOk);
    // One band and one reset: the refused calls on a null context above never reached the double.
    EXPECT_EQ(gSeen.bands, 1);
    EXPECT_EQ(gSeen.resets, 1);
    // Kept aside and put back before the close, so that EngineClose still finds the halftone
    // object it has to release.
    HalftoneObject* halftone = context->halftone;
    context->halftone = nullptr;  // a context without a halftone object
    EXPECT_EQ(EngineBand(context, nullptr, nullptr, 0, 0, 8, 0, 1, 0, 0, 0), kHtBadArgument);
    EXPECT_EQ(EngineResetPage(context), kHtBadArgument);
    context->halftone = halftone;
    EXPECT_EQ(EngineClose(context), kHtOk);
    EXPECT_EQ(HalftoneFinalize(nullptr, 0, 0), kHtOk);
}

TEST_F(EngineTopTest, ResourceFilesAreNamedByTheNumberOnly) {
    // A folder holding a conversion is joined, never formatted.
    const std::filesystem::path odd = folder_.path() / "50%d";
    std::filesystem::create_directory(odd);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first load.
    std::ofstream(odd / "Kez012.bin") << "twelve";
    struct Case {
        const char* pattern;
        const void* context;
        int32_t number;
        const char* content;  // null: no block
    };
    // Both padded forms turn 12 into 012 and find the file. The rest yield no block: an unpadded
    // number, a null context, a negative number, a second conversion, no conversion at all, and a
    // number without a file.
    const Case cases[] = {
        {"Kez%3.3d.bin", &gToken, 12, "twelve"}, {"Kez%03d.bin", &gToken, 12, "twelve"},
        {"Kez%d.bin", &gToken, 12, nullptr},     {"Kez%3.3d.bin", nullptr, 12, nullptr},
        {"Kez%3.3d.bin", &gToken, -1, nullptr},  {"Kez%3.3d%d.bin", &gToken, 12, nullptr},
        {"Kez.bin", &gToken, 12, nullptr},       {"Kez%3.3d.bin", &gToken, 13, nullptr},
    };
    for (const Case& c : cases) {
        SetResourcePattern(odd.c_str(), c.pattern);
        // Starts at a value no case expects, so a failed load has to set the length to 0 itself.
        size_t length = 99;
        uint8_t* block = LoadResourceFile(c.context, c.number, &length);
        if (c.content) {
            ASSERT_NE(block, nullptr) << c.pattern;
            EXPECT_EQ(std::string(block, block + length), c.content);
        } else {
            EXPECT_EQ(block, nullptr) << c.pattern << " " << c.number;
            EXPECT_EQ(length, 0u);
        }
        // Also runs with a null block after the failed loads, which the call has to accept.
        FreeResourceFile(c.context, block);
    }
}

TEST(ShiftRegisterTest, SequenceFromTheSeed) {
    RandomState state;
    RandomSeed(&state);
    const uint32_t expected[] = {0x234A0147, 0x8799B659, 0x595E0960, 0x7C393A00, 0x8C64498C};
    std::vector<uint32_t> values;
    for (uint32_t value : expected) {
        values.push_back(RandomNext(&state));
        EXPECT_EQ(values.back(), value);
        if (values.size() == 4) {
            // After four steps the register holds the four values, newest first.
            EXPECT_EQ(state.s0, expected[3]);
            EXPECT_EQ(state.s1, expected[2]);
            EXPECT_EQ(state.s2, expected[1]);
            EXPECT_EQ(state.s3, expected[0]);
        }
    }
    // Seeding again after five steps must bring back the same sequence, so nothing of the old
    // register may survive.
    RandomSeed(&state);
    for (uint32_t value : expected) EXPECT_EQ(RandomNext(&state), value);
}

TEST(ShiftRegisterTest, Random24NeverFallsBelowTwoToThe24) {
    // States whose next word is 0, 1 and 2^24 - 1: a = s1 << 3 | s0 >> 29, b = s3 << 1 | s2 >> 31.
    const RandomState states[] = {{0, 0, 0, 0}, {0, 0, 1u << 31, 0}, {0, 0x1fffff, 0, 0}};
    for (RandomState state : states) {
        // Steps a copy to learn the raw word, leaving `state` unmoved so that Ht1Random24 starts
        // from the same register.
        RandomState peek = state;
        const uint32_t raw = RandomNext(&peek);
        // Confirms that the state really yields a word below 2^24; otherwise the lower bound
        // checked next could hold without any correction.
        EXPECT_LT(raw, 1u << 24);
        EXPECT_GE(Ht1Random24(&state), 1u << 24) << raw;
    }
    RandomState one{0, 0, 1u << 31, 0};
    // The expected value fits a step of 17 * v - 1: 1, 16, 271, 4606, 78301, 1331116, 22628971.
    // The last is 0x1594A6B, the first in the row to pass 16777216.
    EXPECT_EQ(Ht1Random24(&one), 0x1594A6Bu);  // 1 -> 16 -> 271 -> ... past 2^24
}

}  // namespace
