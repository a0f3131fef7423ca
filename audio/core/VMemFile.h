// A small file-like byte stream in one heap block that grows in steps of 300,000 bytes. The
// audio window keeps one per channel as a ring of recent float samples; the ring's write
// position and wrapped flag are kept by its users.
#pragma once

#include "common/WinTypes.h"

#include <climits>
#include <cstddef>

class CVMemFile {
public:
    static constexpr int kGrowStep = 300000;

    CVMemFile() = default;
    virtual ~CVMemFile();
    CVMemFile(const CVMemFile&) = delete;
    CVMemFile& operator=(const CVMemFile&) = delete;

    // A new zero-filled block of 300,000 bytes (an earlier block is freed first); written size
    // and position 0. FALSE when the block cannot be allocated.
    BOOL Open();
    // Origin 0: from the start, 1: from the position, 2: from the written size. Returns the new
    // position (any other origin leaves it). The position is not checked.
    int Seek(int offset, int origin);
    // Copies up to count bytes from the position, never past the written size.
    int Read(void* buffer, int count);
    // Writes at the position, growing the block first; returns the bytes written, which are
    // fewer than count only when the block cannot grow (or the position is negative).
    int Write(const void* data, int count);
    // Makes the capacity exceed the needed end (added bytes are zero). FALSE when it cannot.
    BOOL Grow(int64 neededEnd);
    BOOL Close();

    int GetSize() const { return m_nSize; }
    int GetCapacity() const { return m_nCapacity; }
    int GetPosition() const { return m_nPos; }
    BOOL IsOpen() const { return m_pBlock != nullptr ? TRUE : FALSE; }

    // Largest block the stream may allocate (tests use it to make growth fail).
    void SetCapacityLimit(int64 bytes) { m_llCapacityLimit = bytes; }

    // Resizes a block from oldSize to newSize bytes (block nullptr and oldSize 0 for a new one),
    // keeping the first oldSize bytes; the rest may hold anything. The block is freed with
    // std::free, so a replacement allocates with the C allocator. nullptr when out of memory.
    using Reallocator = void* (*)(void* block, size_t oldSize, size_t newSize);
    // Tests install an allocator that hands back used memory; nullptr puts std::realloc back.
    void SetReallocator(Reallocator fn) { m_pRealloc = fn ? fn : &DefaultRealloc; }

private:
    int m_nSize = 0;      // highest position reached by a write since Open
    int m_nCapacity = 0;  // byte size of the block
    BYTE* m_pBlock = nullptr;
    int m_nPos = 0;
    int64 m_llCapacityLimit = INT_MAX;
    static void* DefaultRealloc(void* block, size_t oldSize, size_t newSize);
    Reallocator m_pRealloc = &DefaultRealloc;
};
