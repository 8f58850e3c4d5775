#pragma once
// The keywords of the embedded rasterizer and their handlers.

#include "para_set.h"
#include "para_words.h"

inline constexpr int kUnknownParaId = 83;
inline constexpr int kKeywordCount = 105;
// The ids of the paper-path keyword set.
inline constexpr int kPaperPathParaId = 46;
inline constexpr int kExtensionParaId = 47;
inline constexpr int kPaperPathUnknownParaId = kUnknownParaId + 2;

// The keyword's id (names compared without case), kUnknownParaId when absent.
int find_para_id(const char* word);
// The same in a keyword set; the unknown id of the paper-path set is kPaperPathUnknownParaId.
int find_para_id(const char* word, KeywordSet set);

// Applies keyword/value pairs until the source ends: 1, or -1 at the first bad
// pair (after its message).
int ChgPara(ParaChgCL& source, ColorRecord& color, PageRecord& page, ParaSetCL& para);

bool read_para_file(const char* path, ColorRecord& color, PageRecord& page, ParaSetCL& para);
bool read_para_argv(char** argv, int argc, ColorRecord& color, PageRecord& page, ParaSetCL& para, int start);
