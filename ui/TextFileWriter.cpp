/*
 * Buffers text and writes it in chunks through a commit file. It keeps only the first write error,
 * so that Close discards instead of committing and shows a single message. Open comes first, then
 * Appends, then one Close.
 */
#include "ui/TextFileWriter.h"

#include "platform/MessageBox.h"

#include <cerrno>

void CTextFileWriter::ShowWriteError(const std::string& path, int error)
{
    // Space errors get the fixed message without the path; an error of 0 is shown as EIO.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        AfxMessageBox(kNoSpace, MB_OK);
    else
        AfxMessageBox(std::string(kSaveError) + "\n" + path + "\n" + platform::ErrorText(error ? error : EIO),
                      MB_OK);
}

BOOL CTextFileWriter::Open(const std::string& path)
{
    m_path = path;
    m_text.clear();
    // The extra room lets an append that crosses the chunk size usually avoid reallocating.
    m_text.reserve(kChunkBytes + 4096);
    m_error = 0;
    m_failed = false;
    if (!m_out.Create(path)) {
        m_failed = true;
        AfxMessageBox(kCannotCreate, MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CTextFileWriter::Flush()
{
    // After a failure, later text is dropped unwritten, so m_error keeps the first errno.
    if (!m_failed && m_error == 0 && !m_text.empty() && !m_out.Out().Write(m_text.data(), m_text.size()))
        m_error = m_out.Out().LastError() ? m_out.Out().LastError() : EIO;
    m_text.clear();
}

BOOL CTextFileWriter::Close()
{
    if (m_failed)
        return FALSE;
    Flush();
    m_failed = true;  // one close per open
    if (m_error != 0) {
        // Discarding instead of committing leaves an existing target untouched.
        m_out.Discard();
        ShowWriteError(m_path, m_error);
        return FALSE;
    }
    if (!m_out.Commit()) {
        ShowWriteError(m_path, m_out.LastError());
        return FALSE;
    }
    return TRUE;
}

BOOL SaveTextFile(const std::string& path, std::string_view text)
{
    CTextFileWriter out;
    if (!out.Open(path))
        return FALSE;
    out.Append(text);
    return out.Close();
}
