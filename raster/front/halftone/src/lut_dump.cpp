// Diagnostic dumps of a colour table: node values along the lines of the grid that show the gray
// axis, the dark ramps of R, G and B, the secondary and single-colour ramps (lut.txt), and the raw
// node data (lutdmp.dmp).

#include <cstdio>
#include <memory>
#include <string>

#include "oxht.h"
#include "platform/own_files.h"

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;
// Exclusive limit: a grid of 30 nodes per axis is dumped, one of 31 is refused.
constexpr int kMaxDumpGrid = 31;

// Picks the column width from 255 minus the breakpoint, the number the heading row prints.
// Breakpoint 245 gives 10 and two columns; breakpoint 100 gives 155 and four, the first a blank.
// Each format takes exactly one int.
const char* ColumnFormat(int breakpoint) {
    const int w = 255 - breakpoint;
    if (w < 4) return "%1d";
    if (w < 15) return "%2d";
    if (w < 115 || w == 255) return "%3d";
    return " %3d";
}

struct Section {
    const char* title;
    // Node (i, j, k) for step s along the line, s counting down from the last node.
    void (*node)(int s, int last, int* i, int* j, int* k);
};

// The first four lines start from node 0 on the axes they do not step; the last four pin one or
// two axes at the last node. The gray line must stay first, because DumpLut prints the breakpoint
// row for that entry.
constexpr Section kSections[] = {
    {"Grid(C,M,Y,K in Gray Scale):", [](int s, int, int* i, int* j, int* k) { *i = *j = *k = s; }},
    {"Grid(R Dark Scale):", [](int s, int, int* i, int* j, int* k) { *i = s, *j = 0, *k = 0; }},
    {"Grid(G Dark Scale):", [](int s, int, int* i, int* j, int* k) { *i = 0, *j = s, *k = 0; }},
    {"Grid(B Dark Scale):", [](int s, int, int* i, int* j, int* k) { *i = 0, *j = 0, *k = s; }},
    {"Grid(M,Y in R Scale):", [](int s, int n, int* i, int* j, int* k) { *i = n, *j = s, *k = s; }},
    {"Grid(C,Y in G Scale):", [](int s, int n, int* i, int* j, int* k) { *i = s, *j = n, *k = s; }},
    {"Grid(C,M in B Scale):", [](int s, int n, int* i, int* j, int* k) { *i = s, *j = s, *k = n; }},
    {"Grid(C,M,Y in C,M,Y Mono Scale):",
     [](int s, int n, int* i, int* j, int* k) { *i = s, *j = n, *k = n; }},
};

}  // namespace

// Mode 0 does nothing and an unknown mode returns 1. Later failures still return 0, so a failed
// dump does not show in the result. The file is opened before the table is checked, so a missing
// table leaves an empty lut.txt.
int Oxht26::DumpLut(int table, int mode) {
    if (mode == 0) return 0;
    if (mode != 1) return 1;
    const CmTable* t = Table(table);
    File file(platform::OpenOwnStream("lut.txt", "wt"), fclose);
    if (!file) {
        std::puts("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nError ! file: lut.txt can not open");
        return 0;
    }
    std::puts("lut output to lut.txt...");
    if (!t || !t->grid) return 0;
    const int n = t->gridSizes[0];
    if (n >= kMaxDumpGrid) {
        std::puts("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\nGrid number to big !");
        return 0;
    }
    // The size and breakpoints of axis 0 serve for all three axes, which presumes a grid with
    // equal axes.
    const int last = n - 1;
    for (const Section& section : kSections) {
        std::fprintf(file.get(), "%s\n", section.title);
        if (&section == &kSections[0]) {
            for (int s = last; s >= 0; --s)
                std::fprintf(file.get(), ColumnFormat(t->breakpoints[0][s]), 255 - t->breakpoints[0][s]);
            std::fputc('\n', file.get());
        }
        for (int c = 0; c < t->channelCount; ++c) {
            for (int s = last; s >= 0; --s) {
                int i = 0, j = 0, k = 0;
                section.node(s, last, &i, &j, &k);
                // Channels lie together at each node, and a fourth axis, if present, is read at
                // its node 0. With 17 nodes per axis, 4 channels and no fourth axis, node
                // (16,16,16) is number 4912 and starts at index 19648.
                const size_t index = ((static_cast<size_t>(i) * t->gridSizes[1] + j) * t->gridSizes[2] + k) *
                                     t->channelCount * std::max(t->gridSizes[3], 1);
                std::fprintf(file.get(), ColumnFormat(t->breakpoints[0][s]), t->grid[index + c]);
                std::fputc(' ', file.get());
            }
            std::fputc('\n', file.get());
        }
    }
    return 0;
}

int Oxht26::DumpLutBinary(int table) {
    const CmTable* t = Table(table);
    if (!t || !t->grid) return 0;
    std::printf("grid count %d\n", t->gridSizes[0]);
    File file(platform::OpenOwnStream("lutdmp.dmp", "wb"), fclose);
    if (!file) {
        std::puts("file 'lutdmp.dmp' can not open");
        return 0;
    }
    // The file has no header; the node count appears only in the console message above.
    std::fwrite(t->grid, 1, CmGridBytes(*t), file.get());
    return 0;
}
