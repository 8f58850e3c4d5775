#pragma once
// Splitting of the readable resource sources: one statement a line, '#' starts a comment.

#include <sstream>
#include <string>
#include <vector>

struct SourceLine {
    int number;
    std::vector<std::string> words;
};

inline std::vector<SourceLine> SplitSourceLines(const std::string& text) {
    std::vector<SourceLine> lines;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        SourceLine parsed{number, {}};
        for (std::string word; words >> word;) parsed.words.push_back(word);
        if (!parsed.words.empty()) lines.push_back(parsed);
    }
    return lines;
}

// Reads a number word; false when it is not one.
inline bool ParseNumber(const std::string& word, double* value) {
    try {
        size_t used = 0;
        *value = std::stod(word, &used);
        return used == word.size();
    } catch (...) {
        return false;
    }
}
