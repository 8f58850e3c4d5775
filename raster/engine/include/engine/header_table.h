#pragma once
// The header table (colour resource 0): a text table whose selected row names every further colour
// resource of the job. Versions 200 to 521; from 500 a column line decides the row layout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CmHeaderRow {
    int32_t rowNumber = 0;
    int32_t firstInputLut = -1;
    int32_t secondInputLut = -1;
    int32_t matrixBlock = -1;
    int32_t sourceProfile = -1;  // srcProf-ID
    int32_t stageColumn = -1;
    // KVD-ID and bKVD-ID, or cKVD-ID and mKVD-ID; the pair not read stays -1.
    int32_t kvdId = -1;
    int32_t bKvdId = -1;
    int32_t cKvdId = -1;
    int32_t mKvdId = -1;
    int32_t yoskDither = -1;
    int32_t yoskExtbl = -1;
    int32_t yoskVinfo = -1;
    int32_t yoskTmp = -1;
    int32_t htId = -1;  // HT-ID; 0 is read as -1
    int32_t mode = 0;   // names turned into their list numbers
    int32_t media = 0;
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t kind = 0;
    int32_t cmSubType = 0;
    int32_t outBit = 1;
    std::string inkSet;
    int32_t upper = -1;
    int32_t lower = -1;
    int32_t left = -1;
    int32_t right = -1;
    std::string micro;
    int32_t colourValue = 0;
    int32_t grayValue = 0;

    // The names as written, before they are numbered.
    std::string modeName;
    std::string mediaName;
    std::string kindName;
};

struct CmHeaderTable {
    int32_t version = 200;
    std::vector<std::string> columns;  // version 500 and above
    std::vector<CmHeaderRow> rows;
    std::vector<std::string> modeNames;
    int32_t firstMedia = 0;
    std::vector<std::string> mediaNames;
    std::vector<std::string> kindNames;
    int32_t defaultKind = 0;
    std::vector<int32_t> offsets;  // version 401 and above, at most 3
};

// Parses the table; false when it breaks a layout or column rule.
bool CmLutReadHeaderTable(const uint8_t* text, size_t length, CmHeaderTable* table);
// Checks the column line of a version-500 table against the column rules.
bool CmLutReadColumnHeader(const std::vector<std::string>& columns, int32_t version);

// What a row must match: the job's mode, kind code, media kind, colour-management sub-type,
// resolutions and output bits.
struct CmRowQuery {
    int32_t mode;
    int32_t kind;
    int32_t media;
    int32_t cmSubType;
    int32_t hRes;
    int32_t vRes;
    int32_t outputBits;
};
// The last matching row; null when none matches or the match is numbered 0.
const CmHeaderRow* CmLutSelectRow(const CmHeaderTable& table, const CmRowQuery& query);
// The lenient number rule: every character other than '-' is a digit; a '-' anywhere negates.
int32_t CmTextNumber(const std::string& token);
