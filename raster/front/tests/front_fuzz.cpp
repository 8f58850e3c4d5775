#include "front_fuzz.h"

#include <string>
#include <vector>

#include "input/pattern_input.h"
#include "para_keywords.h"
#include "scratch_input.h"

using platform::test_support::ScratchInput;

namespace {

// A pattern is drawn at a size that cuts its cells unevenly, so that edges and boundaries meet.
constexpr int kPatternWidth = 37;
constexpr int kPatternHeight = 23;

}  // namespace

int FuzzParaFile(const uint8_t* data, size_t size) {
    const ScratchInput file("para.txt", data, size);
    ColorRecord color;
    PageRecord page;
    ParaSetCL para;
    read_para_file(file.path().c_str(), color, page, para);
    return 0;
}

int FuzzParaWords(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Both keyword sets: the base one and the one with the paper-path keywords inserted.
    for (KeywordSet set : {KeywordSet::kBase, KeywordSet::kPaperPath}) {
        ColorRecord color;
        PageRecord page;
        ParaSetCL para;
        para.keywords = set;
        read_para_argv(argv.data(), static_cast<int>(argv.size()), color, page, para, 0);
    }
    return 0;
}

int FuzzPatternInput(const uint8_t* data, size_t size) {
    const ScratchInput file("input.pat", data, size);
    PatInputCL source(file.path().c_str(), kPatternWidth, kPatternHeight);
    if (source.error()) return 0;
    std::vector<uint8_t> line(static_cast<size_t>(source.lineBytes()));
    while (source.ReadLine(line.data())) {
    }
    source.Rewind();
    source.ReadLine(line.data());
    return 0;
}
