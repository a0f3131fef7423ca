/*
 * Keeps a growable stream in one C-allocated block. Open allocates and zeroes the first step.
 * Write calls Grow, which extends the capacity in whole steps through the replaceable reallocator.
 * Read, Write and Seek share one position. Close frees the block but leaves the size and the
 * position as they were.
 */
#include "audio/core/VMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CVMemFile::~CVMemFile()
{
    Close();
}

void* CVMemFile::DefaultRealloc(void* block, size_t, size_t newSize)
{
    return std::realloc(block, newSize);
}

BOOL CVMemFile::Open()
{
    Close();
    // A capacity limit below one step leaves the block null, so Open fails.
    if (m_llCapacityLimit >= kGrowStep)
        m_pBlock = static_cast<BYTE*>(m_pRealloc(nullptr, 0, kGrowStep));
    if (!m_pBlock)
        return FALSE;
    std::memset(m_pBlock, 0, kGrowStep);
    m_nCapacity = kGrowStep;
    m_nSize = 0;
    m_nPos = 0;
    return TRUE;
}

int CVMemFile::Seek(int offset, int origin)
{
    int64 pos;
    switch (origin) {
    case 0:
        pos = offset;
        break;
    case 1:
        pos = int64(m_nPos) + offset;
        break;
    case 2:
        pos = int64(m_nSize) + offset;
        break;
    default:
        return m_nPos;
    }
    // Clamped only to the int range, not to the written size; a negative position makes Read and
    // Write return 0.
    m_nPos = int(std::clamp<int64>(pos, INT_MIN, INT_MAX));
    return m_nPos;
}

int CVMemFile::Read(void* buffer, int count)
{
    if (!m_pBlock || count <= 0 || m_nPos < 0 || m_nPos >= m_nSize)
        return 0;
    const int n = std::min(count, m_nSize - m_nPos);
    std::memcpy(buffer, m_pBlock + m_nPos, size_t(n));
    m_nPos += n;
    return n;
}

int CVMemFile::Write(const void* data, int count)
{
    if (!m_pBlock || count <= 0 || m_nPos < 0)
        return 0;
    int n = count;
    if (!Grow(int64(m_nPos) + count)) {
        // The block stays as it was: write only what fits inside it.
        n = m_nPos < m_nCapacity ? std::min(count, m_nCapacity - m_nPos) : 0;
        if (n == 0)
            return 0;
    }
    std::memcpy(m_pBlock + m_nPos, data, size_t(n));
    m_nPos += n;
    // Writing before the end never shrinks the size.
    m_nSize = std::max(m_nSize, m_nPos);
    return n;
}

BOOL CVMemFile::Grow(int64 neededEnd)
{
    if (!m_pBlock)
        return FALSE;
    if (neededEnd < m_nCapacity)
        return TRUE;
    // The capacity grows by whole steps until it passes neededEnd: with capacity 300000 and
    // neededEnd 300000, steps is 1, giving 600000.
    const int64 steps = (neededEnd - m_nCapacity) / kGrowStep + 1;
    const int64 newCapacity = m_nCapacity + steps * kGrowStep;
    // Past INT_MAX or the limit, the block stays as it was and Write falls back to what fits.
    if (newCapacity > INT_MAX || newCapacity > m_llCapacityLimit)
        return FALSE;
    BYTE* p = static_cast<BYTE*>(m_pRealloc(m_pBlock, size_t(m_nCapacity), size_t(newCapacity)));
    if (!p)
        return FALSE;
    // The added bytes are zero whatever the allocator hands back: the sample rings rely on it.
    std::memset(p + m_nCapacity, 0, size_t(newCapacity - m_nCapacity));
    m_pBlock = p;
    m_nCapacity = int(newCapacity);
    return TRUE;
}

BOOL CVMemFile::Close()
{
    std::free(m_pBlock);
    m_pBlock = nullptr;
    m_nCapacity = 0;
    return TRUE;
}
