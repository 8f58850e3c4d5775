#pragma once
// Sources of keyword/value words: a parameter file or an argument list.

#include <cstdio>
#include <string>

class ParaChgCL {
public:
    virtual ~ParaChgCL() = default;
    // The next word, or null at the end. The text stays valid until the next call.
    virtual const char* NextWord() = 0;
};

// Words of a parameter file: one key and its value per line, ";" comments, words
// in single or double quotes may hold blanks.
class ParaFileCL final : public ParaChgCL {
public:
    static constexpr size_t kWordLimit = 255;

    explicit ParaFileCL(FILE* stream) : stream_(stream) {}
    const char* NextWord() override;
    int line() const { return line_; }

private:
    void EndLine();

    FILE* stream_;
    bool skipRestOfLine_ = false;
    int wordsOnLine_ = 0;
    int line_ = 1;
    std::string word_;
};

// Entries of an argument list from a start index to the first null entry.
class ParaArCL final : public ParaChgCL {
public:
    ParaArCL(char** argv, int argc, int start) : argv_(argv), argc_(argc), next_(start) {}
    const char* NextWord() override;

private:
    char** argv_;
    int argc_;
    int next_;
};
