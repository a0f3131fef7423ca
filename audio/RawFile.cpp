/*
 * Positional file I/O on a POSIX descriptor, plus a memory source read through the same ReadAt
 * form. Open closes any file already held. Reads and writes go through pread and pwrite at
 * explicit offsets, so no file position is shared between calls. ReadAt returns the bytes it got,
 * and fewer than asked means end of file or an error.
 */
#include "audio/RawFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::size_t CMemorySource::ReadAt(int64 pos, void* buf, std::size_t n) const
{
    // A position at or past the end gives 0. Example: with size 10, pos 8 and n 5, 2 bytes are
    // copied.
    if (pos < 0 || std::uint64_t(pos) >= m_nSize)
        return 0;
    const std::size_t avail = m_nSize - std::size_t(pos);
    const std::size_t count = n < avail ? n : avail;
    std::memcpy(buf, m_pData + pos, count);
    return count;
}

BOOL CRawFile::Open(const std::string& path, Mode mode)
{
    Close();
    // O_CLOEXEC keeps the descriptor from passing to child processes.
    int flags = O_CLOEXEC;
    switch (mode) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_RDWR; break;
    case modeCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // An open interrupted by a signal is retried.
    do {
        m_fd = ::open(path.c_str(), flags, 0644);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return FALSE;
    struct stat st {};
    // Opening a directory read-only can succeed, so the file type is checked and a directory is
    // refused.
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

void CRawFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int64 CRawFile::Length() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return int64(st.st_size);
}

std::size_t CRawFile::ReadAt(int64 pos, void* buf, std::size_t n) const
{
    if (m_fd < 0 || pos < 0)
        return 0;
    std::size_t done = 0;
    // Short reads are continued. A return of 0 (end of file) or an error stops the loop and
    // returns the bytes read so far.
    while (done < n) {
        const ssize_t r = ::pread(m_fd, static_cast<char*>(buf) + done, n - done, off_t(pos + int64(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += std::size_t(r);
    }
    return done;
}

BOOL CRawFile::WriteAt(int64 pos, const void* buf, std::size_t n)
{
    if (m_fd < 0 || pos < 0)
        return FALSE;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(m_fd, static_cast<const char*>(buf) + done, n - done, off_t(pos + int64(done)));
        if (w < 0 && errno == EINTR)
            continue;
        // A zero-byte write or an error returns FALSE, even when part of the buffer was already
        // written.
        if (w <= 0)
            return FALSE;
        done += std::size_t(w);
    }
    return TRUE;
}

BOOL CRawFile::SetLength(int64 length)
{
    if (m_fd < 0 || length < 0)
        return FALSE;
    // ftruncate both shortens the file and extends it.
    return ::ftruncate(m_fd, off_t(length)) == 0 ? TRUE : FALSE;
}
