// Copying rows of pixels into an image another processor reads (a screen surface, which the
// user-interface thread copies from; a window's backing store, which the display server reads):
// each of the destination's cache lines must first be taken from the other processor's cache
// before it can be written, and a row copied on its own waits for every line of it in turn.
// CopyRowAhead asks for the lines of the next row while it copies this one, so that they arrive
// meanwhile.
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// Copies bytes from src to dst (apart); nextDst, when not null, is where the next row, of
// nextBytes, will be copied to, whose lines are fetched for writing now. Nothing is written there.
inline void CopyRowAhead(void* dst, const void* src, std::size_t bytes, const void* nextDst, std::size_t nextBytes)
{
    if (nextDst) {
        const auto* next = static_cast<const unsigned char*>(nextDst);
        for (std::size_t i = 0; i < nextBytes; i += 64)
            __builtin_prefetch(next + i, 1, 3);
        if (nextBytes > 0)
            __builtin_prefetch(next + nextBytes - 1, 1, 3);
    }
    if (bytes > 0)  // an empty row may come with no pointers at all
        std::memcpy(dst, src, bytes);
}

// The same where the next row is as long as this one.
inline void CopyRowAhead(void* dst, const void* src, std::size_t bytes, const void* nextDst)
{
    CopyRowAhead(dst, src, bytes, nextDst, bytes);
}

// Rows copied one after another, each while the lines of the one after it are fetched: Copy
// takes a row and copies the one it took before (CopyRowAhead with the new row as the next),
// Finish copies the last. Nothing is copied before the next Copy or Finish.
class RowCopiesAhead {
public:
    RowCopiesAhead() = default;
    ~RowCopiesAhead() { Finish(); }
    RowCopiesAhead(const RowCopiesAhead&) = delete;
    RowCopiesAhead& operator=(const RowCopiesAhead&) = delete;

    void Copy(void* dst, const void* src, std::size_t bytes)
    {
        if (m_dst)
            CopyRowAhead(m_dst, m_src, m_bytes, dst, bytes);
        m_dst = dst;
        m_src = src;
        m_bytes = bytes;
    }
    void Finish()
    {
        if (m_dst)
            CopyRowAhead(m_dst, m_src, m_bytes, nullptr, 0);
        m_dst = nullptr;
    }

private:
    void* m_dst = nullptr;
    const void* m_src = nullptr;
    std::size_t m_bytes = 0;
};

}  // namespace platform
