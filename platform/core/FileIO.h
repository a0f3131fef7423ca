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
};

// What the scripted file I/O gets wrong. Byte counts run over every file from SetPlan on.
struct FileFaultPlan {
    int openErrno = 0;             // opens fail with this errno (0: they succeed)
    std::string openPathContains;  // ... only paths that contain this text (empty: every path)
    int64 writeLimit = -1;         // bytes that can be written before writes fail (-1: no limit);
                                   // a positioned overwrite within the file is never refused
    int writeErrno = ENOSPC;       // the error after the limit (ENOSPC, EDQUOT, EFBIG, EIO)
    std::size_t maxWriteChunk = 0; // each write takes at most this many bytes (0: all)
    std::size_t maxReadChunk = 0;  // each read returns at most this many bytes (0: all)
    int64 readLimit = -1;          // bytes that can be read before reads fail (-1: no limit)
    int readErrno = EIO;
    int freeSpaceErrno = 0;        // free-space queries fail with this errno (0: they succeed)
    int64 freeBytes = -1;          // free space reported when >= 0 (else the real value)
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

private:
    // How many of count bytes the plan lets the next read or write take; -1 with errno set when
    // it fails.
    ssize_t ReadAllowance(std::size_t count);
    ssize_t WriteAllowance(std::size_t count);

    FileFaultPlan m_plan;
    int64 m_written = 0;
    int64 m_read = 0;
    int m_opens = 0;
};

// The implementation in use; SetFileIO(nullptr) returns to POSIX. The caller keeps ownership;
// SetFileIO returns the one it replaced (for platform::ScopedSeam).
IFileIO& FileIO();
IFileIO* SetFileIO(IFileIO* io);

// A file opened through FileIO(). Non-throwing: every call reports failure by its result and
// keeps the errno in LastError().
class File {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create, truncating an existing file unless modeNoTruncate
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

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

// The system's text for an errno value.
std::string ErrorText(int error);

}  // namespace platform
