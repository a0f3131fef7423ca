/*
 * Wraps a file descriptor in File and routes every system call through the IFileIO that FileIO()
 * returns. PosixFileIO calls the POSIX functions directly. ScriptedFileIO derives from it and
 * injects the failures a FileFaultPlan describes: open errors for matching paths, short reads and
 * writes, byte limits after which calls fail, and faked free space. File loops over partial reads
 * and writes, retries on EINTR, and keeps the errno of its last failing call in m_error.
 */
#include "platform/FileIO.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
// The default implementation. SetFileIO(nullptr) points back here.
PosixFileIO g_posix;
IFileIO* g_io = &g_posix;
}  // namespace

// ---- production

int PosixFileIO::Open(const std::string& path, int flags, mode_t mode)
{
    int fd;
    // Adds O_CLOEXEC to every open and retries while the call is interrupted.
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t PosixFileIO::Read(int fd, void* buffer, std::size_t count)
{
    return ::read(fd, buffer, count);
}

ssize_t PosixFileIO::Write(int fd, const void* buffer, std::size_t count)
{
    return ::write(fd, buffer, count);
}

off_t PosixFileIO::Seek(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

int PosixFileIO::Truncate(int fd, off_t length)
{
    return ::ftruncate(fd, length);
}

int PosixFileIO::Sync(int fd)
{
    return ::fsync(fd);
}

int PosixFileIO::Close(int fd)
{
    return ::close(fd);
}

bool PosixFileIO::FreeBytes(const std::string& path, int64& bytes)
{
    return QueryFreeBytes(path, bytes) == TRUE;
}

// ---- scripted

void ScriptedFileIO::SetPlan(const FileFaultPlan& plan)
{
    // The counters are reset, so the limits of the new plan count from zero.
    m_plan = plan;
    m_written = 0;
    m_read = 0;
    m_opens = 0;
}

int ScriptedFileIO::Open(const std::string& path, int flags, mode_t mode)
{
    ++m_opens;
    // An empty openPathContains makes the error apply to every path.
    if (m_plan.openErrno != 0 &&
        (m_plan.openPathContains.empty() || path.find(m_plan.openPathContains) != std::string::npos)) {
        errno = m_plan.openErrno;
        return -1;
    }
    return PosixFileIO::Open(path, flags, mode);
}

ssize_t ScriptedFileIO::Read(int fd, void* buffer, std::size_t count)
{
    // Chunk limits force the short reads that File::Read must loop over.
    if (m_plan.maxReadChunk > 0)
        count = std::min(count, m_plan.maxReadChunk);
    // A negative limit turns the limit off. For example, with readLimit 100 and 60 bytes already
    // read, a request for 50 reads 40, and the next call fails with readErrno.
    if (m_plan.readLimit >= 0) {
        const int64 left = m_plan.readLimit - m_read;
        if (left <= 0 && count > 0) {
            errno = m_plan.readErrno;
            return -1;
        }
        count = std::size_t(std::min<int64>(int64(count), left));
    }
    ssize_t n = PosixFileIO::Read(fd, buffer, count);
    if (n > 0)
        m_read += n;
    return n;
}

ssize_t ScriptedFileIO::Write(int fd, const void* buffer, std::size_t count)
{
    if (m_plan.maxWriteChunk > 0)
        count = std::min(count, m_plan.maxWriteChunk);
    if (m_plan.writeLimit >= 0) {
        // For example, with writeLimit 100 and 90 bytes already written, a 30-byte write writes
        // 10, and the following call fails with writeErrno.
        const int64 left = m_plan.writeLimit - m_written;
        if (left <= 0 && count > 0) {
            errno = m_plan.writeErrno;
            return -1;
        }
        // The write that reaches the limit goes in part, as on a disk that fills up.
        count = std::size_t(std::min<int64>(int64(count), left));
    }
    ssize_t n = PosixFileIO::Write(fd, buffer, count);
    if (n > 0)
        m_written += n;
    return n;
}

bool ScriptedFileIO::FreeBytes(const std::string& path, int64& bytes)
{
    // An injected error takes precedence over a faked byte count.
    if (m_plan.freeSpaceErrno != 0) {
        errno = m_plan.freeSpaceErrno;
        return false;
    }
    if (m_plan.freeBytes >= 0) {
        bytes = m_plan.freeBytes;
        return true;
    }
    return PosixFileIO::FreeBytes(path, bytes);
}

IFileIO& FileIO()
{
    return *g_io;
}

void SetFileIO(IFileIO* io)
{
    g_io = io ? io : &g_posix;
}

// ---- File

File::~File()
{
    // Any error from closing is not reported here.
    Close();
}

BOOL File::Open(const std::string& path, UINT flags)
{
    Close();
    // Read-write takes precedence over write-only, which takes precedence over read-only.
    int oflags = (flags & modeReadWrite) ? O_RDWR : (flags & modeWrite) ? O_WRONLY : O_RDONLY;
    if (flags & modeCreate) {
        if (oflags == O_RDONLY)
            oflags = O_WRONLY;  // a created file is always written
        oflags |= O_CREAT;
        // A created file is emptied unless modeNoTruncate is given.
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    m_error = 0;
    m_fd = FileIO().Open(path, oflags, 0666);
    if (m_fd < 0) {
        // errno is read straight after the failing open, before another call can change it.
        m_error = errno;
        return FALSE;
    }
    m_path = path;
    return TRUE;
}

std::size_t File::Read(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    m_error = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return 0;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    // Stops at count, at end of file, or at an error, and returns the bytes read. A short count at
    // end of file leaves m_error 0; a short count from an error sets it.
    while (done < count) {
        ssize_t n = FileIO().Read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            break;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

BOOL File::Write(const void* buffer, std::size_t count)
{
    m_lastWritten = 0;
    m_error = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return FALSE;
    }
    auto* p = static_cast<const unsigned char*>(buffer);
    while (m_lastWritten < count) {
        ssize_t n = FileIO().Write(m_fd, p + m_lastWritten, count - m_lastWritten);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return FALSE;
        }
        // A write that accepts nothing becomes EIO, because retrying it would never end.
        if (n == 0) {
            m_error = EIO;
            return FALSE;
        }
        // After a failure, m_lastWritten tells the caller how many bytes reached the file.
        m_lastWritten += std::size_t(n);
    }
    return TRUE;
}

int64 File::Seek(int64 offset, SeekPosition from)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return -1;
    }
    // Maps begin, current and end to SEEK_SET, SEEK_CUR and SEEK_END.
    off_t r = FileIO().Seek(m_fd, off_t(offset), from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END);
    m_error = r < 0 ? errno : 0;
    return int64(r);
}

int64 File::GetPosition()
{
    return Seek(0, current);
}

int64 File::GetLength()
{
    int64 pos = GetPosition();
    if (pos < 0)
        return -1;
    // Seeks to the end to learn the length, then returns to the saved position. The result is -1
    // if the seek to the end fails.
    int64 len = Seek(0, end);
    Seek(pos, begin);
    return len;
}

BOOL File::SetLength(int64 length)
{
    if (m_fd < 0 || FileIO().Truncate(m_fd, off_t(length)) != 0) {
        m_error = m_fd < 0 ? EBADF : errno;
        return FALSE;
    }
    return TRUE;
}

BOOL File::Flush()
{
    if (m_fd < 0 || FileIO().Sync(m_fd) != 0) {
        m_error = m_fd < 0 ? EBADF : errno;
        return FALSE;
    }
    return TRUE;
}

BOOL File::Close()
{
    if (m_fd < 0)
        return TRUE;
    int r = FileIO().Close(m_fd);
    // The descriptor is cleared even when close fails, so it is never closed twice.
    m_fd = -1;
    if (r != 0) {
        m_error = errno;
        return FALSE;
    }
    return TRUE;
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

}  // namespace platform
