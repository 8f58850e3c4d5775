/*
 * Walks a byte buffer with one position that Token, NextLine and SkipToNextLine move forward; a
 * comment makes Token step to the next line at once, and lineOver_ records this so that NextLine
 * does not skip a second line.
 */
#include "text_reader.h"

std::string CmTextReader::Token() {
    std::string token;
    if (lineOver_) return token;
    while (!AtLineEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    while (!AtLineEnd() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '@') {
        token.push_back(static_cast<char>(text_[pos_++]));
    }
    if (token.size() > kMaxToken) overlong_ = true;
    if (!AtLineEnd() && text_[pos_] == '@') {
        SkipToNextLine();
        lineOver_ = true;
    }
    return token;
}

void CmTextReader::NextLine() {
    if (lineOver_) {
        lineOver_ = false;
        return;
    }
    SkipToNextLine();
}

void CmTextReader::SkipToNextLine() {
    while (!AtLineBreak()) ++pos_;
    if (pos_ - lineStart_ > maxLine_) overlong_ = true;
    while (pos_ < length_ && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    lineStart_ = pos_;
}

bool CmTextReader::SkipPastDoubleSlash() {
    for (size_t i = 0; i + 1 < length_; ++i) {
        // Keeps lineStart_ on the line that holds the slashes, so its length is measured from its
        // own start.
        if (text_[i] == '\r' || text_[i] == '\n') lineStart_ = i + 1;
        if (text_[i] == '/' && text_[i + 1] == '/') {
            pos_ = i + 2;
            return true;
        }
    }
    return false;
}
