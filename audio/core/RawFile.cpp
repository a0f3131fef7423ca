/*
 * Gives the WAV units positioned byte access: CMemorySource copies out of a block the caller owns,
 * and CRawFile turns its three modes into platform::File flags, then passes reads, writes and
 * length changes straight through.
 */
#include "audio/core/RawFile.h"

#include <cerrno>
#include <cstring>

std::size_t CMemorySource::ReadAt(int64 pos, void* buf, std::size_t n) const
{
    // A negative position or one at or past the end gives 0; otherwise the copy stops at the end,
    // e.g. size 10, pos 8, n 4 copies 2 bytes.
    if (pos < 0 || std::uint64_t(pos) >= m_nSize)
        return 0;
    const std::size_t avail = m_nSize - std::size_t(pos);
    const std::size_t count = n < avail ? n : avail;
    std::memcpy(buf, m_pData + pos, count);
    return count;
}

BOOL CRawFile::Open(const std::string& path, Mode mode)
{
    UINT flags = platform::File::modeRead;
    switch (mode) {
    case modeRead: flags = platform::File::modeRead; break;
    case modeWrite: flags = platform::File::modeReadWrite | platform::File::modeNoTruncate; break;
    case modeCreate: flags = platform::File::modeReadWrite | platform::File::modeCreate; break;
    }
    if (!m_file.Open(path, flags))
        return FALSE;
    // A folder can open, so it is closed again and reported as EISDIR.
    if (m_file.IsFolder()) {
        m_file.Close();
        errno = EISDIR;
        return FALSE;
    }
    return TRUE;
}

void CRawFile::Close()
{
    m_file.Close();
}

int64 CRawFile::Length() const
{
    const int64 n = m_file.Size();
    // A negative size reads as 0.
    return n < 0 ? 0 : n;
}

std::size_t CRawFile::ReadAt(int64 pos, void* buf, std::size_t n) const
{
    return m_file.ReadAt(pos, buf, n);
}

BOOL CRawFile::WriteAt(int64 pos, const void* buf, std::size_t n)
{
    return m_file.WriteAt(pos, buf, n);
}

BOOL CRawFile::SetLength(int64 length)
{
    // A negative length fails without reaching platform::File.
    return length >= 0 && m_file.SetLength(length) ? TRUE : FALSE;
}
