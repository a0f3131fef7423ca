// A text file (CSV, spectrum file) written in large pieces through a temporary file beside its
// target. The target is replaced only once every byte was written, synced and closed; any
// failure removes the temporary file, leaves an existing target as it was and shows one message.
#pragma once

#include "common/WinTypes.h"
#include "platform/core/FileIO.h"

#include <string>
#include <string_view>

class CTextFileWriter {
public:
    // The text held before it is written out.
    static constexpr std::size_t kChunkBytes = 1 << 20;

    // Creates the temporary file for path; FALSE after "ファイルを作成できませんでした。..." when
    // it cannot be made.
    BOOL Open(const std::string& path);
    // Adds text; a large enough text is written out at once.
    void Append(std::string_view text)
    {
        m_text += text;
        if (m_text.size() >= kChunkBytes)
            Flush();
    }
    void Append(char c) { m_text += c; }
    // Writes out what is held (nothing more once a write has failed).
    void Flush();
    // Writes the rest and puts the file in place of the target: TRUE when it is there whole.
    // FALSE after one message: the disk-full text for a full disk or quota, otherwise the save
    // error with the path and the system's text.
    BOOL Close();
    // Drops the file: the target stays as it was.
    void Discard() { m_out.Discard(); m_failed = true; }

    // The messages, also used by callers that check the space themselves.
    static constexpr const char* kNoSpace = "ディスクスペースが足りないので、ファイルが作れません。";
    static constexpr const char* kSaveError = "ファイルの保存でエラーが発生しました。";
    static constexpr const char* kCannotCreate =
        "ファイルを作成できませんでした。このファイルは他のアプリケーションで使われています。";
    static void ShowWriteError(const std::string& path, int error);

private:
    platform::CommitFile m_out;
    std::string m_text;
    std::string m_path;
    int m_error = 0;      // the first failed write's errno
    bool m_failed = false;
};

// The whole text as the file path, as CTextFileWriter writes it.
BOOL SaveTextFile(const std::string& path, std::string_view text);
