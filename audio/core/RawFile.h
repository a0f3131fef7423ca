// A plain binary file for the WAV units: positioned reads and writes, 64-bit lengths, no
// buffering. Reading never locks the file against other readers or writers. CRawFile is a thin
// wrapper over platform::File (the program's one file class), so every access goes through the
// file seam and its fault plan.
#pragma once

#include "common/WinTypes.h"
#include "platform/core/FileIO.h"

#include <cstddef>
#include <string>

// Random-access bytes that the WAV header parser reads.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    // Length in bytes.
    virtual int64 Length() const = 0;
    // Reads up to n bytes at pos; returns the bytes read (fewer at the end, 0 past it or on error).
    virtual std::size_t ReadAt(int64 pos, void* buf, std::size_t n) const = 0;
};

// Bytes held in memory (tests, the fuzz target).
class CMemorySource : public CByteSource {
public:
    CMemorySource(const void* data, std::size_t size) : m_pData(static_cast<const BYTE*>(data)), m_nSize(size) {}
    int64 Length() const override { return int64(m_nSize); }
    std::size_t ReadAt(int64 pos, void* buf, std::size_t n) const override;

private:
    const BYTE* m_pData;
    std::size_t m_nSize;
};

class CRawFile : public CByteSource {
public:
    enum Mode {
        modeRead,         // existing file, read only
        modeWrite,        // existing file, read and write, not truncated
        modeCreate,       // created or truncated, read and write
    };

    CRawFile() = default;
    ~CRawFile() override { Close(); }
    CRawFile(const CRawFile&) = delete;
    CRawFile& operator=(const CRawFile&) = delete;

    BOOL Open(const std::string& path, Mode mode);
    void Close();
    BOOL IsOpen() const { return m_file.IsOpen() ? TRUE : FALSE; }

    // Length in bytes (0 when closed or unknown).
    int64 Length() const override;
    std::size_t ReadAt(int64 pos, void* buf, std::size_t n) const override;
    // Writes all n bytes at pos; FALSE on any error (errno and LastError() tell which).
    BOOL WriteAt(int64 pos, const void* buf, std::size_t n);
    // Sets the length (sparse when grown).
    BOOL SetLength(int64 length);
    // The errno of the last failed open, write or length change.
    int LastError() const { return m_file.LastError(); }

private:
    platform::File m_file;
};
