// The file choosers: SelectFile for every WAV or CSV file the program writes or reads apart from
// WAV Open and Save As, PromptFileName for Save As. Both run the platform's file dialog.
#pragma once

#include "common/WinTypes.h"

#include <string>

// path in: the suggested full path (its folder opens, its name is shown); out: the chosen path.
// kind 1 is a WAV file, any other value a CSV file. Runs the Open form of the dialog; when the
// file need not exist and the chosen one does, asks string 41512 (Yes / No) itself.
// TRUE when a file was chosen and accepted; FALSE leaves path unchanged.
BOOL SelectFile(std::string& path, int kind, int mustExist);

// path in: the first name shown (the whole path), its folder opens; out: the chosen path.
// Open form (the file must exist) when open is TRUE, else the Save form, in which the dialog
// asks before a file is replaced. The filter list is (description, pattern) and all files; a
// name typed without an extension gets the pattern's ("*.wav" gives wav).
BOOL PromptFileName(std::string& path, const std::string& description, const std::string& pattern, BOOL open);
