// The command table: every command of the menus, the tool bars, the keys and the frames'
// context menus, with the operation it runs and the rule that enables and ticks it.
#pragma once

#include "common/WinTypes.h"

#include <vector>

class CMainFrame;
class CQuorvelObj;

// What a command's rule says now. keepCheck: the check mark stays as it was.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool keepCheck = false;
};

struct CommandContext {
    CMainFrame& frame;
    CQuorvelObj& obj;
    int channel = 0;  // the channel of the frame whose context menu gave the command
    int kind = -1;    // that frame's kind; -1: the frame set's context frame
    UINT id = 0;      // the command being run
};

using CommandRule = CommandState (*)(CQuorvelObj& obj);
using CommandHandler = void (*)(CommandContext& ctx);

struct CommandRow {
    UINT id;
    CommandRule rule;        // null: always enabled, never ticked
    CommandHandler handler;  // null: its operation is not there yet, the command stays grey
    bool checkable;
};

const std::vector<CommandRow>& CommandRows();
const CommandRow* FindCommand(UINT id);

// The state of id now (a command without a handler is grey). Does not change the panes: the
// pane-kind switches run first in NormalizePaneKinds, which UpdateCommandStates calls.
CommandState QueryCommandState(CQuorvelObj& obj, UINT id);

// Runs id when its rule enables it; FALSE when it did not run.
BOOL RunCommand(CommandContext& ctx, UINT id);
