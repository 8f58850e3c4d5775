#pragma once
// The chart identification code: a nine-digit code (flag, last three digits of the
// entry index, last four serial characters, check-chart flag) printed as extra
// patches in the colours of the chart's own ink ramps, checked when the sheet is
// measured and removed from the measured list again.

#include <cstdint>
#include <string>
#include <vector>

#include "measure/core/meas_file.h"

// What the chart was printed for, as the parameter block gives it.
struct ChartIdSource {
    int32_t flag = 0;
    char entryIndex[8] = {};
    char serial[12] = {};
    int32_t checkChart = 0;
};

// ChartID.txt: the settings and the colour table (four 1-based chart patch numbers
// a level: cyan, magenta, yellow, black).
struct ChartIdLayout {
    ChartIdHeader header{};
    std::vector<int16_t> colourTable;  // numberOfGrad x 4
};

// Results: 0 done, 1 bad arguments or unusable, 2 mismatch (Verify), 3 memory, 4 other.
inline constexpr int kIdOk = 0;
inline constexpr int kIdFailed = 1;
inline constexpr int kIdMismatch = 2;
inline constexpr int kIdNoMemory = 3;
inline constexpr int kIdException = 4;

class CIdentifyChartID {
public:
    struct Descriptor {
        int16_t colour = 0;  // 0 cyan .. 3 black
        int16_t level = 0;   // 1 .. levels; 0 no colour
    };

    // Type from the layout's NUMBER_OF_GRAD, else defaultType; 4 and 8 are known.
    CIdentifyChartID(const ChartIdSource* source, const ChartIdLayout* layout, int defaultType);
    virtual ~CIdentifyChartID() = default;

    bool Usable() const { return levels_ > 0; }
    int TotalCount(int patches, int* stripLength) const;
    int BaseStripLength(int stripLength) const;
    int BasePatchCount(int total, int stripLength) const;

    int InsertIdDeviceValues(int total, int stripLength, int channels, int32_t* values);
    int InsertIdTargets(int total, int stripLength, const double* targets, double* expanded,
                        const int16_t* averageList);
    int Verify(int total, int stripLength, const double* measured);
    int RemoveIdPatches(int total, int stripLength, const double* measured, double* out);

    // The code text ("112356780"); empty when it cannot be built.
    std::string BuildCode() const;
    // The code as digits of base levels x 4, most significant first; empty on failure.
    std::vector<int> CodeToDigits(const std::string& code) const;
    int BuildDescriptors();
    const std::vector<Descriptor>& Descriptors() const { return descriptors_; }
    // The descriptor of every identification slot, given the slot count.
    std::vector<Descriptor> SlotSequence(int slots) const;

private:
    struct Geometry {
        int base = 0;       // chart patches
        int baseStrip = 0;  // chart patches a strip
        int strips = 0;     // strips of the printed chart
        int slots = 0;      // identification slots
    };
    bool GetGeometry(int total, int stripLength, Geometry& geometry) const;
    // Index in the expanded list of identification slot j, or of chart patch e.
    int SlotIndex(const Geometry& g, int stripLength, int j) const;
    int ChartIndex(const Geometry& g, int stripLength, int e) const;
    // The 0-based chart patch of a descriptor's colour, -1 when it has none.
    int ChartPatchOf(const Descriptor& d, const Geometry& g) const;
    int IdTargetLab(const Descriptor& d, const Geometry& g, int stripLength, int total, const double* list,
                    double lab[3]) const;

    void NextLevel(Descriptor& d, const Descriptor* avoid) const;
    void NextColour(Descriptor& d, const Descriptor* avoid) const;
    void TopLevel(Descriptor& d) const;
    void EndSeparator(Descriptor& d) const;
    void BetweenSeparator(Descriptor& d, const Descriptor* following) const;

    int levels_ = 0;
    int idPatches_ = 0;
    ChartIdSource source_{};
    ChartIdHeader settings_{};
    std::vector<int16_t> colourTable_;
    std::vector<Descriptor> descriptors_;
};
