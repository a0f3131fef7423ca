// File I/O behind a seam. Production is POSIX; the scripted form runs the same calls with a fault
// plan (failed opens, a full disk or quota after N bytes with the partial write at the boundary,
// short reads, read errors, failed free-space queries), so that error paths can be tested.
// platform::File is the non-throwing file class the program uses on top of it: every file the
// program reads or writes goes through it (CRawFile in audio/core is a thin wrapper over it), so
// that every file access can be tested against a full disk. Plain C++ and POSIX, no Qt.
#pragma once

#include "common/WinTypes.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class IFileIO {
public:
    virtual ~IFileIO() = default;
    // The POSIX calls; failures return -1 and set errno.
    virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
    virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
    // pread and pwrite: at offset, without moving the file position.
    virtual ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) = 0;
    virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
    // fstat.
    virtual int Stat(int fd, struct stat& st) = 0;
    virtual off_t Seek(int fd, off_t offset, int whence) = 0;
    virtual int Truncate(int fd, off_t length) = 0;
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    // Bytes available to this user on the file system of the nearest existing folder of path.
    // FALSE (errno set) when the query fails.
    virtual bool FreeBytes(const std::string& path, int64& bytes) = 0;
    // rename(2) and unlink(2); -1 with errno set on failure.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
};

class PosixFileIO : public IFileIO {
public:
    int Open(const std::string& path, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
    ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
    int Stat(int fd, struct stat& st) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int Truncate(int fd, off_t length) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    bool FreeBytes(const std::string& path, int64& bytes) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
};

// What the scripted file I/O gets wrong. Byte counts run over every file from SetPlan on.
struct FileFaultPlan {
    int openErrno = 0;             // opens fail with this errno (0: they succeed)
    std::string openPathContains;  // ... only paths that contain this text (empty: every path)
    int64 writeLimit = -1;         // bytes that can be written before writes fail (-1: no limit);
                                   // a positioned overwrite within the file is never refused
    int writeErrno = ENOSPC;       // the error after the limit (ENOSPC, EDQUOT, EFBIG, EIO)
    int writeAtErrno = 0;          // positioned writes fail with this errno (0: as above)
    std::size_t maxWriteChunk = 0; // each write takes at most this many bytes (0: all)
    std::size_t maxReadChunk = 0;  // each read returns at most this many bytes (0: all)
    int64 readLimit = -1;          // bytes that can be read before reads fail (-1: no limit)
    int readErrno = EIO;
    int freeSpaceErrno = 0;        // free-space queries fail with this errno (0: they succeed)
    int64 freeBytes = -1;          // free space reported when >= 0 (else the real value)
    int renameErrno = 0;           // renames fail with this errno (0: they succeed; EXDEV: as
                                   // across file systems)
    std::string renameFromContains; // ... only renames whose source contains this text (empty: every one)
    int64 diskBytes = -1;          // when >= 0 (and freeBytes is not set): a file system of this
                                   // size that holds only the queried folder's files, so that free
                                   // space is what their lengths leave (a file cut or replaced
                                   // gives its room back, as on a small tmpfs)
};

class ScriptedFileIO : public PosixFileIO {
public:
    void SetPlan(const FileFaultPlan& plan);
    const FileFaultPlan& Plan() const { return m_plan; }
    int64 BytesWritten() const { return m_written; }
    int64 BytesRead() const { return m_read; }
    int OpenCalls() const { return m_opens; }

    int Open(const std::string& path, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
    ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
    bool FreeBytes(const std::string& path, int64& bytes) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameCalls() const { return m_renames; }

private:
    // How many of count bytes the plan lets the next read or write take; -1 with errno set when
    // it fails.
    ssize_t ReadAllowance(std::size_t count);
    ssize_t WriteAllowance(std::size_t count);

    FileFaultPlan m_plan;
    int64 m_written = 0;
    int64 m_read = 0;
    int m_opens = 0;
    int m_renames = 0;
};

// The implementation in use; SetFileIO(nullptr) returns to POSIX. The caller keeps ownership;
// SetFileIO returns the one it replaced (for platform::ScopedSeam).
IFileIO& FileIO();
IFileIO* SetFileIO(IFileIO* io);

// A file opened through FileIO(). Non-throwing: every call reports failure by its result and
// keeps the errno in LastError().
// The error of an open refused because the path names something other than a regular file
// (a FIFO, a device, a socket): opening or reading those could block for ever. Folders are
// refused with EISDIR. ErrorText gives its text.
constexpr int kErrorNotRegularFile = 0x10001;

class File {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create, truncating an existing file unless modeNoTruncate
        modeNoTruncate = 0x2000,
        modeCreateNew = 0x4000,   // create a file that must not exist yet (O_CREAT | O_EXCL)
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens only regular files (or creates one): a path that names a folder fails with EISDIR,
    // anything else that is no regular file with kErrorNotRegularFile, before it is opened.
    BOOL Open(const std::string& path, UINT flags);
    bool IsOpen() const { return m_fd >= 0; }
    // Reads up to count bytes, fewer only at the end of the file or on an error (LastError()).
    std::size_t Read(void* buffer, std::size_t count);
    // Writes all count bytes; FALSE on an error, after LastWritten() bytes went to the file.
    BOOL Write(const void* buffer, std::size_t count);
    // Reads up to count bytes at offset without moving the position, fewer only at the end of
    // the file or on an error. Leaves LastError() alone (the errno goes to *error when given), so
    // that several threads may read one file at once.
    std::size_t ReadAt(int64 offset, void* buffer, std::size_t count, int* error = nullptr) const;
    // Writes all count bytes at offset without moving the position; as Write otherwise.
    BOOL WriteAt(int64 offset, const void* buffer, std::size_t count);
    // The length by the file's status (fstat), or -1; the position stays where it is.
    int64 Size() const;
    // Whether the open file is a folder (which can be opened for reading, but not read).
    bool IsFolder() const;
    // Whether path (links followed) still names this open file: the same device and inode. A
    // file moved, removed or replaced while open is no longer at its path.
    bool IsAt(const std::string& path) const;
    std::size_t LastWritten() const { return m_lastWritten; }
    // New position, or -1.
    int64 Seek(int64 offset, SeekPosition from);
    int64 GetPosition();
    int64 GetLength();
    BOOL SetLength(int64 length);
    BOOL Flush();
    // Closes the file; FALSE when the close reported an error (data may be lost).
    BOOL Close();
    int LastError() const { return m_error; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::size_t m_lastWritten = 0;
    std::string m_path;
};

// A file written beside its target and put in its place only when complete: Create makes a new
// temporary file (O_CREAT | O_EXCL, mode 0666 under the umask) in the folder of the target (a
// symbolic link as target is resolved to the file it names); Commit syncs and closes it and
// renames it over the target. Until Commit succeeds the target is untouched; Discard, a failed
// Commit and the destructor remove the temporary file.
class CommitFile {
public:
    CommitFile() = default;
    ~CommitFile() { Discard(); }
    CommitFile(const CommitFile&) = delete;
    CommitFile& operator=(const CommitFile&) = delete;

    BOOL Create(const std::string& target);
    File& Out() { return m_file; }
    BOOL Commit();
    void Discard();
    const std::string& Target() const { return m_target; }
    const std::string& TempPath() const { return m_temp; }
    // The errno of the failed step (Create, a write through Out, Commit).
    int LastError() const { return m_error ? m_error : m_file.LastError(); }

private:
    File m_file;
    std::string m_target;
    std::string m_temp;
    int m_error = 0;
};

// Creates a new empty file beside target (in its folder, named after it, O_CREAT | O_EXCL, mode
// 0666 under the umask; a symbolic link as target is resolved to the file it names) and opens it
// in file for reading and writing; tempPath gets its name. FALSE with the errno in
// file.LastError() when no such file can be made.
BOOL CreateFileBeside(const std::string& target, File& file, std::string& tempPath);

// The file a path names once symbolic links are followed (the path itself when it is no link
// or the link cannot be resolved).
std::string ResolveLink(const std::string& path);

// The system's text for an errno value (and the program's for kErrorNotRegularFile).
std::string ErrorText(int error);

}  // namespace platform
