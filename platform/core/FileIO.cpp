/*
 * Routes POSIX file calls through a replaceable implementation: FileIO() returns the current one,
 * PosixFileIO by default, and SetFileIO swaps in another such as ScriptedFileIO, which fails
 * opens, renames and free-space queries and caps reads and writes as its FileFaultPlan says. File
 * makes every call through FileIO(), opens only regular files and repeats short reads and writes
 * until done. CommitFile writes into a hidden temporary file beside the target, renames it over
 * the target on Commit and removes it on Discard or failure.
 */
#include "platform/core/FileIO.h"

#include "platform/core/FilePaths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
PosixFileIO g_posix;
// SetFileIO(nullptr) comes back to g_posix, so g_io is never null.
IFileIO* g_io = &g_posix;
}  // namespace

// ---- production

int PosixFileIO::Open(const std::string& path, int flags, mode_t mode)
{
    // The open is tried again after a signal interrupts it. O_CLOEXEC is always added, so the
    // descriptor is not inherited by programs this process starts.
    int fd;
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

ssize_t PosixFileIO::ReadAt(int fd, void* buffer, std::size_t count, off_t offset)
{
    return ::pread(fd, buffer, count, offset);
}

ssize_t PosixFileIO::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset)
{
    return ::pwrite(fd, buffer, count, offset);
}

int PosixFileIO::Stat(int fd, struct stat& st)
{
    return ::fstat(fd, &st);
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
    // True only when QueryFreeBytes returns exactly TRUE.
    return QueryFreeBytes(path, bytes) == TRUE;
}

// ---- scripted

void ScriptedFileIO::SetPlan(const FileFaultPlan& plan)
{
    m_plan = plan;
    // A new plan starts the byte and open counters again, so its limits count from here; the
    // rename counter is kept.
    m_written = 0;
    m_read = 0;
    m_opens = 0;
}

int ScriptedFileIO::Open(const std::string& path, int flags, mode_t mode)
{
    ++m_opens;
    // An empty openPathContains fails every open, else only the paths that contain it. Failed
    // opens are counted too.
    if (m_plan.openErrno != 0 &&
        (m_plan.openPathContains.empty() || path.find(m_plan.openPathContains) != std::string::npos)) {
        errno = m_plan.openErrno;
        return -1;
    }
    return PosixFileIO::Open(path, flags, mode);
}

namespace {

// How many of count bytes the next read or write may take: at most maxChunk (0: no bound) and
// what is left of limit (-1: none) after used. -1 with errno = error once the limit is spent;
// the call that reaches it goes in part, as on a disk that fills up.
ssize_t Allowance(std::size_t count, std::size_t maxChunk, int64 limit, int64 used, int error)
{
    if (maxChunk > 0)
        count = std::min(count, maxChunk);
    // A zero-byte call is never refused. Example: count 100, maxChunk 64, limit 150, used 120:
    // count becomes 64, left is 30, so 30 bytes go; the next call finds left 0 and fails with
    // error.
    if (limit >= 0) {
        const int64 left = limit - used;
        if (left <= 0 && count > 0) {
            errno = error;
            return -1;
        }
        count = std::size_t(std::min<int64>(int64(count), left));
    }
    return ssize_t(count);
}

// The bytes a call moved, added to the counter.
ssize_t Counted(ssize_t n, int64& counter)
{
    // End of file (0) and errors (-1) leave the counter as it was.
    if (n > 0)
        counter += n;
    return n;
}

}  // namespace

ssize_t ScriptedFileIO::ReadAllowance(std::size_t count)
{
    return Allowance(count, m_plan.maxReadChunk, m_plan.readLimit, m_read, m_plan.readErrno);
}

ssize_t ScriptedFileIO::WriteAllowance(std::size_t count)
{
    return Allowance(count, m_plan.maxWriteChunk, m_plan.writeLimit, m_written, m_plan.writeErrno);
}

ssize_t ScriptedFileIO::Read(int fd, void* buffer, std::size_t count)
{
    const ssize_t allowed = ReadAllowance(count);
    // A refused read returns -1 without touching the descriptor; the real read may still move
    // fewer bytes than allowed.
    return allowed < 0 ? -1 : Counted(PosixFileIO::Read(fd, buffer, std::size_t(allowed)), m_read);
}

ssize_t ScriptedFileIO::Write(int fd, const void* buffer, std::size_t count)
{
    const ssize_t allowed = WriteAllowance(count);
    // Only the bytes that were really written count toward writeLimit.
    return allowed < 0 ? -1 : Counted(PosixFileIO::Write(fd, buffer, std::size_t(allowed)), m_written);
}

ssize_t ScriptedFileIO::ReadAt(int fd, void* buffer, std::size_t count, off_t offset)
{
    const ssize_t allowed = ReadAllowance(count);
    return allowed < 0 ? -1 : Counted(PosixFileIO::ReadAt(fd, buffer, std::size_t(allowed), offset), m_read);
}

ssize_t ScriptedFileIO::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset)
{
    // Overwriting bytes the file already holds takes no new space, so a full disk lets it through
    // (a recording's header is rewritten in place after the disk filled up).
    if (m_plan.writeAtErrno != 0) {
        // writeAtErrno fails every positional write, in place or not, before the in-place test.
        errno = m_plan.writeAtErrno;
        return -1;
    }
    struct stat st {};
    // A write that ends within the current length goes through uncounted and unbounded; one
    // reaching past the end is bounded like Write.
    if (::fstat(fd, &st) == 0 && offset >= 0 && off_t(offset + off_t(count)) <= st.st_size)
        return PosixFileIO::WriteAt(fd, buffer, count, offset);
    const ssize_t allowed = WriteAllowance(count);
    return allowed < 0 ? -1 : Counted(PosixFileIO::WriteAt(fd, buffer, std::size_t(allowed), offset), m_written);
}

bool ScriptedFileIO::FreeBytes(const std::string& path, int64& bytes)
{
    // Tried in order: a scripted error, a fixed free size, a simulated disk, then the real query.
    if (m_plan.freeSpaceErrno != 0) {
        errno = m_plan.freeSpaceErrno;
        return false;
    }
    if (m_plan.freeBytes >= 0) {
        bytes = m_plan.freeBytes;
        return true;
    }
    if (m_plan.diskBytes >= 0) {
        // The nearest existing folder of the path, and the lengths of the files in it.
        std::error_code ec;
        const std::string folder = NearestExistingFolder(path);
        int64 used = 0;
        // Only regular files directly in the folder count, not subfolders. Example: diskBytes 1000
        // with files of 300 and 800 bytes gives 0, not -100.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_regular_file(ec))
                used += int64(entry.file_size(ec));
        }
        bytes = std::max<int64>(0, m_plan.diskBytes - used);
        return true;
    }
    return PosixFileIO::FreeBytes(path, bytes);
}

int ScriptedFileIO::Rename(const std::string& from, const std::string& to)
{
    // Counted before the failure test, as opens are.
    ++m_renames;
    if (m_plan.renameErrno != 0 &&
        (m_plan.renameFromContains.empty() || from.find(m_plan.renameFromContains) != std::string::npos)) {
        errno = m_plan.renameErrno;
        return -1;
    }
    return PosixFileIO::Rename(from, to);
}

IFileIO& FileIO()
{
    return *g_io;
}

IFileIO* SetFileIO(IFileIO* io)
{
    // Returns the previous implementation, so a test can put it back.
    return std::exchange(g_io, io ? io : &g_posix);
}

int PosixFileIO::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str());
}

int PosixFileIO::Remove(const std::string& path)
{
    return ::unlink(path.c_str());
}

// ---- File

File::~File()
{
    // An error from this close is not reported.
    Close();
}

BOOL File::Open(const std::string& path, UINT flags)
{
    Close();
    // modeReadWrite takes precedence over modeWrite; with neither, the file opens read-only.
    int oflags = (flags & modeReadWrite) ? O_RDWR : (flags & modeWrite) ? O_WRONLY : O_RDONLY;
    if (flags & modeCreate) {
        if (oflags == O_RDONLY)
            oflags = O_WRONLY;  // a created file is always written
        oflags |= O_CREAT;
        // modeCreate empties an existing file unless modeNoTruncate is given.
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    if (flags & modeCreateNew) {
        if (oflags == O_RDONLY)
            oflags = O_WRONLY;
        // Drops truncation and adds O_EXCL: the open fails with EEXIST when the path exists.
        // CreateFileBeside depends on that error to try another name.
        oflags = (oflags & ~O_TRUNC) | O_CREAT | O_EXCL;
    }
    m_error = 0;
    // Only regular files: a FIFO would block the open (and every read) until some writer came,
    // a device could stream for ever. The path is looked at first; the open itself does not
    // wait (O_NONBLOCK, which regular files ignore) and what it opened is checked again, in
    // case the path changed in between.
    struct stat st {};
    // A path that does not exist passes this test, so the create modes can make it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_error = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        errno = m_error;
        return FALSE;
    }
    // The 0666 permissions are reduced by the process umask.
    m_fd = FileIO().Open(path, oflags | O_NONBLOCK, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return FALSE;
    }
    if (FileIO().Stat(m_fd, st) == 0 && !S_ISREG(st.st_mode)) {
        // Closed so that a refused open leaves the File closed.
        FileIO().Close(m_fd);
        m_fd = -1;
        m_error = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        errno = m_error;
        return FALSE;
    }
    // The path is recorded only after a successful open.
    m_path = path;
    return TRUE;
}

namespace {

// Repeats a read or write call on the bytes from done on until all count bytes moved, EINTR
// retried. 1 when they all moved; else what stopped it: 0 (the end of the file, or nothing taken)
// or -1 (its errno in error).
template <class Call>
int Repeat(Call call, std::size_t count, std::size_t& done, int& error)
{
    // Error is set only for a negative result, so a caller tells end of file or a refused transfer
    // (0) from a failure by the error it gets back.
    while (done < count) {
        const ssize_t n = call(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            return int(n);
        done += std::size_t(n);
    }
    return 1;
}

}  // namespace

std::size_t File::Read(void* buffer, std::size_t count)
{
    m_error = 0;
    // On a closed File, Read gives 0 and EBADF. A short count with m_error 0 means the end of the
    // file.
    if (m_fd < 0) {
        m_error = EBADF;
        return 0;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    Repeat([&](std::size_t at) { return FileIO().Read(m_fd, p + at, count - at); }, count, done, m_error);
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
    const int r = Repeat([&](std::size_t at) { return FileIO().Write(m_fd, p + at, count - at); }, count,
                         m_lastWritten, m_error);
    // A write that took no bytes leaves no errno, so it is reported as EIO.
    if (r == 0)
        m_error = EIO;
    return r > 0 ? TRUE : FALSE;
}

std::size_t File::ReadAt(int64 offset, void* buffer, std::size_t count, int* error) const
{
    int e = 0;
    std::size_t done = 0;
    // ReadAt is const: it never sets m_error and reports only through the optional error pointer.
    if (m_fd < 0 || offset < 0) {
        e = m_fd < 0 ? EBADF : EINVAL;
    } else {
        auto* p = static_cast<unsigned char*>(buffer);
        // Each repetition reads at offset plus the bytes already read; pread leaves the file
        // position unchanged.
        Repeat([&](std::size_t at) { return FileIO().ReadAt(m_fd, p + at, count - at, off_t(offset + int64(at))); },
               count, done, e);
    }
    if (error)
        *error = e;
    return done;
}

BOOL File::WriteAt(int64 offset, const void* buffer, std::size_t count)
{
    m_lastWritten = 0;
    m_error = 0;
    if (m_fd < 0 || offset < 0) {
        m_error = m_fd < 0 ? EBADF : EINVAL;
        return FALSE;
    }
    auto* p = static_cast<const unsigned char*>(buffer);
    const int r = Repeat(
        [&](std::size_t at) { return FileIO().WriteAt(m_fd, p + at, count - at, off_t(offset + int64(at))); },
        count, m_lastWritten, m_error);
    if (r == 0)
        m_error = EIO;
    return r > 0 ? TRUE : FALSE;
}

int64 File::Size() const
{
    struct stat st {};
    // -1 when the File is closed or fstat fails.
    if (m_fd < 0 || FileIO().Stat(m_fd, st) != 0)
        return -1;
    return int64(st.st_size);
}

bool File::IsFolder() const
{
    struct stat st {};
    return m_fd >= 0 && FileIO().Stat(m_fd, st) == 0 && S_ISDIR(st.st_mode);
}

bool File::IsAt(const std::string& path) const
{
    struct stat open {}, named {};
    if (m_fd < 0 || FileIO().Stat(m_fd, open) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    // Same device and inode: true while path still names the opened file, false after it has been
    // replaced or when either stat fails.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int64 File::Seek(int64 offset, SeekPosition from)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return -1;
    }
    off_t r = FileIO().Seek(m_fd, off_t(offset), from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END);
    // Every seek sets m_error, to 0 on success.
    m_error = r < 0 ? errno : 0;
    return int64(r);
}

int64 File::GetPosition()
{
    return Seek(0, current);
}

int64 File::GetLength()
{
    // Saves the position, seeks to the end to learn the length, then goes back to the saved
    // position.
    int64 pos = GetPosition();
    if (pos < 0)
        return -1;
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
    // Closing a File that is already closed succeeds.
    if (m_fd < 0)
        return TRUE;
    int r = FileIO().Close(m_fd);
    // The descriptor is dropped before the result is checked, so a failed close is never tried
    // again on the same number.
    m_fd = -1;
    if (r != 0) {
        m_error = errno;
        return FALSE;
    }
    return TRUE;
}

// ---- CommitFile

std::string ResolveLink(const std::string& path)
{
    struct stat st {};
    // Only a link at the path itself is resolved; any other path comes back unchanged. A link
    // whose target exists gives realpath's absolute path.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        // A dangling link: its target is the file the link would name.
        std::string target(4096, '\0');
        // One byte is kept spare because readlink does not add a terminating zero.
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n <= 0)
            return path;
        target.resize(std::size_t(n));
        if (target[0] == '/')
            return target;
        const std::size_t slash = path.rfind('/');
        // A relative target is taken from the link's folder: the link a/b naming c gives a/c.
        return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    std::string out(real);
    std::free(real);
    return out;
}

BOOL CreateFileBeside(const std::string& target, File& file, std::string& tempPath)
{
    const std::string resolved = ResolveLink(target);
    const std::size_t slash = resolved.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    static unsigned s_serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Example: target /d/rec.wav in process 1234 gives /d/.rec.wav.1234.1.part. The serial
        // keeps growing across calls, so each attempt uses a new name.
        const std::string temp = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(++s_serial) + ".part";
        if (file.Open(temp, File::modeCreateNew | File::modeReadWrite)) {
            tempPath = temp;
            return TRUE;
        }
        // Only a name clash leads to another name; any other failure ends the attempts. After 100
        // clashes errno is EEXIST.
        if (file.LastError() != EEXIST)
            return FALSE;
    }
    errno = EEXIST;
    return FALSE;
}

BOOL CommitFile::Create(const std::string& target)
{
    Discard();
    m_error = 0;
    // Resolved once here, so the rename replaces the link's target rather than the link, and the
    // temporary file lies in the target's folder.
    m_target = ResolveLink(target);
    if (CreateFileBeside(m_target, m_file, m_temp))
        return TRUE;
    // EEXIST is used when the File recorded no error of its own.
    m_error = m_file.LastError() ? m_file.LastError() : EEXIST;
    return FALSE;
}

BOOL CommitFile::Commit()
{
    if (m_temp.empty()) {
        m_error = EBADF;
        return FALSE;
    }
    // The data is synced before the rename, so the target never names a file whose bytes have not
    // reached the disk. On failure the temporary is removed and the target keeps its old content.
    if (!m_file.Flush() || !m_file.Close()) {
        m_error = m_file.LastError();
        Discard();
        return FALSE;
    }
    if (FileIO().Rename(m_temp, m_target) != 0) {
        m_error = errno;
        Discard();
        return FALSE;
    }
    // The temporary file now bears the target's name, so a later Discard or Create must remove
    // nothing.
    m_temp.clear();
    return TRUE;
}

void CommitFile::Discard()
{
    // Closing a File that is already closed does nothing.
    m_file.Close();
    if (!m_temp.empty()) {
        FileIO().Remove(m_temp);
        m_temp.clear();
    }
}

std::string ErrorText(int error)
{
    // kErrorNotRegularFile is the code File::Open sets for FIFOs, devices and other files that are
    // not regular. Any other code gets the C library's text.
    if (error == kErrorNotRegularFile)
        return "通常のファイルではありません (FIFO やデバイスなど)。";
    return std::strerror(error);
}

}  // namespace platform
