// A measuring plug-in for tests: the single export XCREntry with one device object,
// answering what the test chose (test_measure_control.h). Its "instrument" reads
// every patch exactly as its target, as the simulated measurement does, unless a
// test chose a ramp chart printed with dot gain (test_measure_chart.h).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include <unistd.h>

#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"
#include "test_measure_chart.h"
#include "test_measure_control.h"

namespace {

// Null gives an empty list, and empty items are dropped, so "A,,B" yields A and B.
std::vector<std::string> SplitList(const char* text) {
    std::vector<std::string> items;
    if (text == nullptr) return items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Shared by the exports and the device. The environment is read once, on first use; after that the
// test changes the state directly.
TestMeasureState& State() {
    static TestMeasureState state = [] {
        TestMeasureState s;
        if (const char* name = std::getenv("TRESSELON_TEST_MEASURE_DEVICE");
            name != nullptr && *name != '\0') {
            // Replaces the default name just when the variable holds text.
            s.deviceName = name;
        }
        s.models = SplitList(std::getenv("TRESSELON_TEST_MEASURE_MODELS"));
        s.indexes = SplitList(std::getenv("TRESSELON_TEST_MEASURE_INDEXES"));
        return s;
    }();
    return state;
}

// Exact comparison, so case and blanks matter.
bool Contains(const std::vector<std::string>& items, const char* value) {
    for (const std::string& item : items) {
        if (item == value) return true;
    }
    return false;
}

// Each living object is counted in deviceObjects, which lets a test see whether the program
// released it. Copying is forbidden because a copy would be destroyed without having been counted.
class TestMeter {
public:
    TestMeter() { ++State().deviceObjects; }
    ~TestMeter() { --State().deviceObjects; }
    TestMeter(const TestMeter&) = delete;
    TestMeter& operator=(const TestMeter&) = delete;

    int32_t Open(XCR_PARAM* p) {
        if (p == nullptr || p->blockSize != kXcrBlockSize) return kXcrInvalidCall;
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends in a zero.
        char model[sizeof p->printerModel + 1] = {};
        std::memcpy(model, p->printerModel, sizeof p->printerModel);
        // An empty model list accepts every printer.
        if (!State().models.empty() && !Contains(State().models, model)) return kXcrInvalidCall;
        if (HOST_MEDIA_LIST* list = p->hostMediaList) {
            if (list->entries == nullptr) return kXcrInvalidCall;
            for (uint16_t i = 0; i < list->count; ++i) {
                HOST_MEDIA_ENTRY& entry = list->entries[i];
                char index[sizeof entry.calibIndex + 1] = {};
                std::memcpy(index, entry.calibIndex, sizeof entry.calibIndex);
                // Written for each entry in both directions, so an old mark in the caller's list
                // does not survive. An empty index is never supported.
                entry.supported = index[0] != '\0' && Contains(State().indexes, index) ? 1 : 0;
            }
        }
        if (State().writeMagic) p->magic = kXcrMagic;
        std::memset(p->deviceName, 0, sizeof p->deviceName);
        // The field was zeroed and one byte is held back, so a long name is cut and still
        // terminated.
        std::strncpy(p->deviceName, State().deviceName.c_str(), sizeof p->deviceName - 1);
        p->deviceKind = State().deviceKind;
        p->instrumentGeneration = State().generation;
        // Zero keeps the caller's size; another value lets a test hand back a different one.
        if (State().blockSizeAfterOpen != 0) p->blockSize = State().blockSizeAfterOpen;
        return kXcrSuccess;
    }

    int32_t MakeChart(XCR_PARAM* p) {
        if (p == nullptr) return kXcrInvalidCall;
        // Copied before the block is changed, so the test sees exactly what the program passed in.
        State().blockAtMakeChart = *p;
        if (p->chartInfo != nullptr && !State().chartItems.empty()) {
            // Lends the vector's own memory instead of a copy. It must be read before Close, which
            // overwrites it.
            p->chartInfo->items = State().chartItems.data();
            p->chartInfo->itemBytes = static_cast<int32_t>(State().chartItems.size());
        }
        if (p->chartInfo != nullptr)
            std::strncpy(p->chartInfo->basePath, State().chartTemplate.c_str(),
                         sizeof p->chartInfo->basePath - 1);
        p->errorDetail = 0;
        p->inkCountCode = State().inkCountCode;
        p->patchCount = State().patchCount;
        if (State().rampSteps > 0) {
            // One patch per channel and step after the white ones: 4 channels, 10 steps and 2
            // white patches give 42.
            p->patchCount = State().whitePatches + GetChannelCount(p->inkCountCode) * State().rampSteps;
        }
        p->printSize = 1;
        p->logoX = 10.0;
        p->logoY = 10.0;
        p->textLeft = 10.0;
        p->textTop = 20.0;
        p->textRight = 150.0;
        p->textBottom = 30.0;
        p->backColor = 0;
        p->topMargin = 0;
        p->leftMargin = 0;
        // Measure refuses to work until this is set.
        charted_ = true;
        return kXcrSuccess;
    }

    int32_t Measure(XCR_PARAM* p) {
        // The caller must have allocated the arrays from the count MakeChart gave: channels values
        // per patch for the device, three per patch for target and measurement.
        if (p == nullptr || !charted_ || p->deviceValues == nullptr || p->targetValues == nullptr ||
            p->measuredValues == nullptr) {
            return kXcrInvalidCall;
        }
        // Noted before the call-again branch, so a test can see whether the detail was cleared
        // between two calls.
        State().detailOnMeasure.push_back(p->errorDetail);
        char folder[4096] = {};
        State().directoryOnMeasure.push_back(getcwd(folder, sizeof folder) != nullptr ? folder : "");
        // Each such answer uses up one: with a count of 2, the third call measures.
        if (State().measureAgainCount > 0) {
            --State().measureAgainCount;
            p->errorDetail = 0x4;  // the program clears it before calling again
            return kXcrCallAgain;
        }
        const int32_t channels = GetChannelCount(p->inkCountCode);
        p->filter = State().filter;
        if (State().rampSteps > 0) {
            MeasureRampChart(p, channels);
            return kXcrSuccess;
        }
        for (int32_t patch = 0; patch < p->patchCount; ++patch) {
            // Gives varied values within 0 to 255: patch 2, channel 1 is 75, and patch 7, channel
            // 0 wraps from 259 to 3.
            for (int32_t c = 0; c < channels; ++c)
                p->deviceValues[patch * channels + c] = (patch * 37 + c) % 256;
            double* target = p->targetValues + patch * 3;
            // Patch 10 gets 85, 5 and -5.
            target[0] = 95.0 - patch;
            target[1] = 0.5 * patch;
            target[2] = -0.5 * patch;
            // A byte copy makes measurement and target identical, so their difference is exactly
            // zero.
            std::memcpy(p->measuredValues + patch * 3, target, 3 * sizeof(double));
        }
        return kXcrSuccess;
    }

    int32_t Close(XCR_PARAM* p) {
        // Overwrites the lent chart bytes, so a program that still reads them after Close gets
        // visibly wrong data instead of the old content.
        std::fill(State().chartItems.begin(), State().chartItems.end(), 0xDD);
        return p == nullptr ? kXcrInvalidCall : kXcrSuccess;
    }

private:
    static void MeasureRampChart(XCR_PARAM* p, int32_t channels) {
        const test_measure::RampChart chart =
            test_measure::MakeRampChart(channels, State().rampSteps, State().whitePatches);
        // Bounded by both counts, because the block's count belongs to the caller and may differ
        // from the chart built here.
        for (int32_t patch = 0; patch < p->patchCount && patch < chart.patchCount; ++patch) {
            for (int32_t c = 0; c < channels; ++c)
                p->deviceValues[patch * channels + c] = chart.device[patch * channels + c];
            double* target = p->targetValues + patch * 3;
            double* measured = p->measuredValues + patch * 3;
            const int32_t channel = chart.channel[patch];
            // A negative channel marks a white patch. It measures exactly as its target, without
            // dot gain or offset.
            if (channel < 0) {
                std::memcpy(target, test_measure::kPaperWhite, 3 * sizeof(double));
                std::memcpy(measured, test_measure::kPaperWhite, 3 * sizeof(double));
                continue;
            }
            test_measure::TargetColour(channel, chart.level[patch], target);
            test_measure::PrintedColour(channel, chart.level[patch], State().dotGain, measured,
                                        State().darkestCoverage);
            // The offset comes on top of the dot gain, equally for every ramp patch.
            for (int i = 0; i < 3; ++i) measured[i] += State().measuredOffset[i];
        }
    }

    bool charted_ = false;
};

// Exists from the first open to the close; a second open in between uses the same object.
std::unique_ptr<TestMeter> device;

}  // namespace

extern "C" {

void XCREntry(uint32_t operation, XCR_PARAM* param, int32_t* result) {
    if (result == nullptr) return;
    *result = kXcrSuccess;
    // Noted before anything is checked, so failed and unknown operations are recorded too.
    State().operations.push_back(operation);
    State().blocks.push_back(param);
    // Close is exempt from the chosen failure, so the device can still be released.
    if (operation == State().failOperation && operation != kXcrClose) {
        // A failed open still leaves an object behind, so a following close finds something to
        // release.
        if (operation == kXcrOpen && !device) device.reset(new (std::nothrow) TestMeter);
        if (param != nullptr) param->errorDetail = State().failDetail;
        *result = State().failResult;
        return;
    }
    if (operation == kXcrOpen) {
        if (!device) device.reset(new (std::nothrow) TestMeter);
        *result = device ? device->Open(param) : kXcrOutOfMemory;
        return;
    }
    // Codes outside this range do nothing and report success, which was set above.
    if (operation < kXcrMakeChart || operation > kXcrClose) return;
    // Without a preceding open, or after a close, these operations are invalid.
    if (!device) {
        *result = kXcrInvalidCall;
        return;
    }
    switch (operation) {
        case kXcrMakeChart:
            *result = device->MakeChart(param);
            break;
        case kXcrMeasure:
            *result = device->Measure(param);
            break;
        case kXcrGetResults:
            break;
        case kXcrClose:
            *result = device->Close(param);
            // Released after the result is taken, and also when Close was given a null block.
            device.reset();
            break;
        default:
            break;
    }
}

// Gives the test the same state the plug-in uses, so settings take effect at the next operation.
TRESSELON_PLUGIN_EXPORT TestMeasureState* TestMeasureControl() {
    return &State();
}

}  // extern "C"
