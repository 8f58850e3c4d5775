/*
 * Turns the text of an operator's script into a list of actions and turns an action back into
 * script notation. The text is read line by line: each line is split into words with a flag
 * telling which were quoted, and the verb then decides how many arguments are needed and what they
 * may be. The flags matter because a quoted word is text and an unquoted one is a number or a
 * name. The first bad line ends the reading with an error and no actions. The answer table serves
 * both directions, so reading and describing agree on the words.
 */
#include "script.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <charconv>
#include <utility>

namespace scripted {
namespace {

constexpr int kMaxControlId = 65535;
constexpr int kMaxEntry = 100000;
// One week, 10080 minutes.
constexpr int kMaxMinutes = 7 * 24 * 60;
// 1073741824, which still fits the int that Number parses into.
constexpr int kMaxCutBytes = 1 << 30;

// Searched by word when a script is read and by number when an action is described, so both
// columns must stay free of duplicates. The stated size has to follow the rows: too large a size
// would add entries with an empty name and the value 0.
constexpr std::array<std::pair<std::string_view, int>, 7> kBoxAnswers{{
    {"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5}, {"yes", 6}, {"no", 7}}};

// Names are matched with their exact case. Single letters and digits are not listed; KeyCodeOf
// handles them itself.
constexpr std::array<std::pair<std::string_view, int>, 14> kNamedKeys{{
    {"Space", Qt::Key_Space},     {"Tab", Qt::Key_Tab},       {"Backtab", Qt::Key_Backtab},
    {"Return", Qt::Key_Return},   {"Escape", Qt::Key_Escape}, {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},     {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
    {"PageUp", Qt::Key_PageUp},   {"PageDown", Qt::Key_PageDown}, {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},         {"Delete", Qt::Key_Delete}}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a line into words; a word in double quotes may hold blanks and the
// escapes \" and \\. False for an unterminated quote or a bad escape.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        // A # starts a comment only where a word would begin: "click 5 # go" has two words, while
        // in "click 5#go" the second word is "5#go", which is then refused as a control id.
        if (at == line.size() || line[at] == '#') return true;
        std::string word;
        if (line[at] == '"') {
            ++at;
            while (true) {
                if (at == line.size()) return false;
                const char c = line[at++];
                if (c == '"') break;
                if (c == '\\') {
                    // Only a quote or a backslash may follow a backslash, so \n is an error and
                    // not a line feed, and a backslash in a path is written twice.
                    if (at == line.size() || (line[at] != '"' && line[at] != '\\')) return false;
                    word += line[at++];
                } else {
                    word += c;
                }
            }
            // A closing quote must be followed by a blank or the end of the line; "a"b is refused
            // and not read as one word or two.
            if (at < line.size() && !IsBlank(line[at])) return false;
            quoted.push_back(true);
        } else {
            while (at < line.size() && !IsBlank(line[at])) word += line[at++];
            // A quote inside an unquoted word is an ordinary character. Each word adds exactly one
            // flag, which keeps both lists in step.
            quoted.push_back(false);
        }
        words.push_back(std::move(word));
    }
}

// Accepts a word only if all of it is a decimal number within low and high. "12x" stops before the
// end, "+5" does not parse, and a number too large for int reports an error; each gives nullopt.
std::optional<int> Number(const std::string& word, int low, int high) {
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// Reads one line's words into an action; the error text when they do not make one.
std::string ToAction(const std::vector<std::string>& words, const std::vector<bool>& quoted, Action& action) {
    // Needs at least one word; ReadScript skips lines that have none.
    const std::string& verb = words[0];
    const size_t arguments = words.size() - 1;
    // Gives an empty string when the count is right. It has to run before any argument is read,
    // since words[1] and words[2] exist only if it passes.
    const auto expect = [&](size_t count) -> std::string {
        return arguments == count ? std::string() : "\"" + verb + "\" takes " + std::to_string(count) + " argument(s)";
    };
    // Reads the first argument as a control id from 1 to 65535 and stores it. Used by the verbs
    // that name a control, after their count has been checked.
    const auto control = [&]() -> std::string {
        const auto id = quoted[1] ? std::nullopt : Number(words[1], 1, kMaxControlId);
        if (!id) return "bad control id \"" + words[1] + "\"";
        action.control = *id;
        return {};
    };
    if (verb == "click") {
        action.kind = ActionKind::kClick;
        if (auto error = expect(1); !error.empty()) return error;
        return control();
    }
    if (verb == "choose") {
        action.kind = ActionKind::kChoose;
        if (auto error = expect(2); !error.empty()) return error;
        if (auto error = control(); !error.empty()) return error;
        // Quotes choose between text and position: choose 12 "5" looks for the entry reading 5,
        // choose 12 5 means entry number 5. The value -1 marks the first form, and Describe relies
        // on it.
        if (quoted[2]) {
            action.value = -1;
            action.text = words[2];
            return {};
        }
        const auto entry = Number(words[2], 0, kMaxEntry);
        if (!entry) return "bad entry \"" + words[2] + "\"";
        action.value = *entry;
        return {};
    }
    if (verb == "type") {
        action.kind = ActionKind::kType;
        if (auto error = expect(2); !error.empty()) return error;
        // An empty text is allowed here, unlike the paths of file, wait and cut.
        if (!quoted[2]) return "the text to type is written in double quotes";
        action.text = words[2];
        return control();
    }
    if (verb == "key") {
        action.kind = ActionKind::kKey;
        if (auto error = expect(1); !error.empty()) return error;
        // The name is only checked here; the action keeps the name and not the key code.
        if (quoted[1] || !KeyCodeOf(words[1])) return "unknown key \"" + words[1] + "\"";
        action.text = words[1];
        return {};
    }
    if (verb == "answer") {
        if (auto error = expect(1); !error.empty()) return error;
        // A known word answers a message box and anything else must be a control id of a dialog.
        // "answer yes" stores 6, while "answer 6" means control 6. A quoted "yes" is not taken as
        // a word and fails as a control id.
        if (const auto answer = quoted[1] ? std::nullopt : BoxAnswerOf(words[1])) {
            action.kind = ActionKind::kAnswerBox;
            action.value = *answer;
            return {};
        }
        action.kind = ActionKind::kAnswerDialog;
        return control();
    }
    if (verb == "press") {
        action.kind = ActionKind::kPress;
        return expect(0);
    }
    if (verb == "clock") {
        action.kind = ActionKind::kClock;
        if (auto error = expect(1); !error.empty()) return error;
        // 0 is allowed; 10081 is one minute past the limit and refused.
        const auto minutes = quoted[1] ? std::nullopt : Number(words[1], 0, kMaxMinutes);
        if (!minutes) return "bad number of minutes \"" + words[1] + "\"";
        action.value = *minutes;
        return {};
    }
    if (verb == "file" || verb == "wait") {
        action.kind = verb == "file" ? ActionKind::kFile : ActionKind::kWait;
        if (auto error = expect(1); !error.empty()) return error;
        if (!quoted[1] || words[1].empty()) return "the path is written in double quotes";
        action.text = words[1];
        return {};
    }
    if (verb == "cut") {
        action.kind = ActionKind::kCut;
        if (auto error = expect(2); !error.empty()) return error;
        if (!quoted[1] || words[1].empty()) return "the path is written in double quotes";
        const auto bytes = quoted[2] ? std::nullopt : Number(words[2], 0, kMaxCutBytes);
        if (!bytes) return "bad number of bytes \"" + words[2] + "\"";
        action.text = words[1];
        action.value = *bytes;
        return {};
    }
    if (verb == "disabled") {
        action.kind = ActionKind::kDisabled;
        if (auto error = expect(1); !error.empty()) return error;
        return control();
    }
    if (verb == "selected" || verb == "shows") {
        action.kind = verb == "selected" ? ActionKind::kSelected : ActionKind::kShows;
        if (auto error = expect(2); !error.empty()) return error;
        if (!quoted[2]) return verb == "selected" ? "the entry's text is written in double quotes"
                                                  : "the text is written in double quotes";
        action.text = words[2];
        return control();
    }
    return "unknown action \"" + verb + "\"";
}

// The reverse of SplitWords for one word: a quote or backslash gets a backslash before it, so a"b
// becomes "a\"b" and reads back unchanged.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::optional<int> BoxAnswerOf(std::string_view name) {
    for (const auto& [word, id] : kBoxAnswers)
        if (word == name) return id;
    return std::nullopt;
}

// Capital letters and digits stand for themselves, so "A" gives 65, but a small "a" is an unknown
// key. Everything else has to be in the table.
std::optional<int> KeyCodeOf(std::string_view name) {
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];  // Qt's codes of letters and digits are their capital ASCII codes
    for (const auto& [word, code] : kNamedKeys)
        if (word == name) return code;
    return std::nullopt;
}

// All or nothing: the result holds either every action or an error with the number of the first
// bad line. An empty text gives an empty script without an error.
Script ReadScript(std::string_view text) {
    Script script;
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed leaves nothing over, and a line feed at the very end
        // adds no further line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lets scripts with CR LF line ends be read; otherwise the CR would stick to the last
        // unquoted word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string error;
        // Looked for in the whole line before it is split, so a zero byte is refused even inside a
        // comment.
        if (line.find('\0') != std::string_view::npos) {
            error = "a zero byte";
        } else if (!SplitWords(line, words, quoted)) {
            error = "unterminated quote or bad escape";
        } else if (words.empty()) {
            continue;
        } else {
            Action action;
            action.line = lineNumber;
            error = ToAction(words, quoted, action);
            if (error.empty()) script.actions.push_back(std::move(action));
        }
        if (!error.empty()) {
            // Drops the actions of the good lines before this one, so that half a script cannot be
            // played.
            script.actions.clear();
            script.error = "line " + std::to_string(lineNumber) + ": " + error;
            return script;
        }
    }
    return script;
}

// Writes an action the way a script would state it, without its line number. For an action made by
// ReadScript, reading the result again gives the same kind and arguments.
std::string Describe(const Action& action) {
    const std::string id = std::to_string(action.control);
    switch (action.kind) {
        case ActionKind::kClick: return "click " + id;
        case ActionKind::kChoose:
            return "choose " + id + " " + (action.value < 0 ? Quoted(action.text) : std::to_string(action.value));
        case ActionKind::kType: return "type " + id + " " + Quoted(action.text);
        case ActionKind::kKey: return "key " + action.text;
        case ActionKind::kAnswerBox:
            for (const auto& [word, answer] : kBoxAnswers)
                if (answer == action.value) return "answer " + std::string(word);
            // Reached only for a value that is in no row of the table, which ToAction does not
            // produce.
            return "answer ?";
        case ActionKind::kAnswerDialog: return "answer " + id;
        case ActionKind::kPress: return "press";
        case ActionKind::kClock: return "clock " + std::to_string(action.value);
        case ActionKind::kFile: return "file " + Quoted(action.text);
        case ActionKind::kSelected: return "selected " + id + " " + Quoted(action.text);
        case ActionKind::kWait: return "wait " + Quoted(action.text);
        case ActionKind::kDisabled: return "disabled " + id;
        case ActionKind::kShows: return "shows " + id + " " + Quoted(action.text);
        case ActionKind::kCut: return "cut " + Quoted(action.text) + " " + std::to_string(action.value);
    }
    // For a kind outside the cases above; each of them returns by itself.
    return {};
}

}  // namespace scripted
