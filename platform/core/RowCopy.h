// Copying a row of pixels onto one that mostly holds them already: only the 64-byte pieces that
// differ are written. Reading both rows costs less than writing the whole row where the
// destination is shared with another processor (a window's backing store, which the display
// server reads; a screen surface, which the user-interface thread copies from): a piece that is
// the same is left alone, and its cache line stays shared.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Afterwards the bytes at dst equal those at src; the two do not overlap.
inline void CopyWhereDiffers(void* dst, const void* src, std::size_t bytes)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= bytes; i += 64) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        const __m128i e0 = _mm_cmpeq_epi8(s0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
        const __m128i e1 = _mm_cmpeq_epi8(s1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 16)));
        const __m128i e2 = _mm_cmpeq_epi8(s2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 32)));
        const __m128i e3 = _mm_cmpeq_epi8(s3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 48)));
        const __m128i same = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            continue;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), s0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), s1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), s2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), s3);
    }
#else
    for (; i + 64 <= bytes; i += 64)
        if (std::memcmp(d + i, s + i, 64) != 0)
            std::memcpy(d + i, s + i, 64);
#endif
    if (i < bytes && std::memcmp(d + i, s + i, bytes - i) != 0)
        std::memcpy(d + i, s + i, bytes - i);
}

}  // namespace platform
