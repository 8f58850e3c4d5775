#pragma once
// A scripted run: the operator's actions on the program, one a line, read from a
// small text file.
//
//   # a comment; blank lines are skipped
//   click <id>              presses the button with that control id
//   choose <id> <index>     selects the entry of a list or combo box by its position
//   choose <id> "<text>"    ... or by its text
//   type <id> "<text>"      replaces the text of an edit ("\"" and "\\" escape)
//   key <name>              a key to the focused control of the open window (A-Z, 0-9, Space, Tab, ...)
//   answer <button>         answers the open message box: ok, cancel, yes, no, abort, retry, ignore
//   answer <id>             answers the open dialog by pressing its button with that id
//   press                   presses the hand-held instrument's button once
//   clock <minutes>         lets the program's clock run that many minutes, once the simulated
//                           printers have put out every sheet they took
//   file "<path>"           answers the open file dialog (the program's or a plug-in's) with that
//                           path; a relative path lies under the machine root
//   selected <id> "<text>"  a check: the list or combo box shows the entry of that text (its first
//                           column) as its selection; the run fails when it does not
//   wait "<path>"           waits, once no box is open, until the file exists (a relative path lies
//                           under the machine root): the test playing the run changes what it needs
//                           meanwhile and then makes the file; "waiting for <path>" is logged first
//   disabled <id>           a check: the control is shown and disabled; the run fails at once when
//                           it is enabled
//   shows <id> "<text>"     a check: the button or label shows that text (once it does, the run goes on)
//   cut "<path>" <bytes>    cuts a file short to that many bytes, as a full disk or a broken copy
//                           leaves it, once the program is idle; a relative path lies under the
//                           machine root

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scripted {

enum class ActionKind { kClick, kChoose, kType, kKey, kAnswerBox, kAnswerDialog, kPress, kClock, kFile, kSelected, kWait, kCut, kDisabled, kShows };

struct Action {
    ActionKind kind = ActionKind::kClick;
    int line = 0;           // the line of the script, for messages
    int control = 0;        // click, choose, type, answer <id>, selected
    int value = 0;          // choose: the entry (-1: by text); answer <button>: the box's answer id; clock: minutes;
                            // cut: the bytes left
    std::string text;       // choose, selected: the entry's text; shows: the control's text; type: the text; key: the key's name;
                            // file, wait, cut: the path
};

struct Script {
    std::vector<Action> actions;
    std::string error;  // "line N: ..." when the script could not be read; actions is then empty
    bool ok() const { return error.empty(); }
};

Script ReadScript(std::string_view text);

// The answer id of a message-box button name; nullopt for an unknown name.
std::optional<int> BoxAnswerOf(std::string_view name);
// The Qt key code of a key name; nullopt for an unknown name.
std::optional<int> KeyCodeOf(std::string_view name);

// The script line of an action ("click 1172"); reading it gives the action back.
std::string Describe(const Action& action);

}  // namespace scripted
