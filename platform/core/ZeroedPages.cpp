/*
 * Maps zeroed anonymous memory rounded up to whole pages or 2 MiB huge pages. For huge pages it
 * maps extra room and unmaps the slack on both sides to get the alignment. Prefault hands page
 * population to a background thread. Free, and so also Allocate, and each new Prefault join that
 * thread before the mapping is changed or dropped.
 */
#include "platform/core/ZeroedPages.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

BOOL ZeroedPages::Allocate(std::size_t bytes, bool hugePages)
{
    // Releasing first means a failed Allocate leaves no block held.
    Free();
    if (bytes == 0)
        return FALSE;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? std::size_t(pageSize) : 4096;
    const std::size_t align = hugePages ? kHugePageBytes : page;
    const std::size_t length = RoundUp(bytes, align);
    // Rounding a size near the top of size_t wraps around to a smaller value, which this catches.
    if (length < bytes)
        return FALSE;
    // Mapped with room to spare for the alignment; what lies outside the aligned span goes back.
    const std::size_t spare = align > page ? align : 0;
    void* raw = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return FALSE;
    const std::uintptr_t start = std::uintptr_t(raw);
    // With huge pages, asking for 3 MiB gives length 4 MiB and a 6 MiB mapping. A start 1 MiB past
    // a boundary trims 1 MiB at the front and 1 MiB at the end.
    const std::uintptr_t aligned = (start + align - 1) / align * align;
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + spare;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#ifdef MADV_HUGEPAGE
    // Only a request: refused or ignored, the block keeps ordinary pages.
    if (hugePages)
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    m_pData = reinterpret_cast<void*>(aligned);
    m_nBytes = bytes;
    // munmap and Prefault's clipping use the whole mapped length, not the size asked for.
    m_nMapped = length;
    return TRUE;
}

void ZeroedPages::Prefault(std::initializer_list<Span> spans)
{
    WaitPrefault();
#ifdef MADV_POPULATE_WRITE
    if (!m_pData)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = pageSize > 0 ? std::uintptr_t(pageSize) : 4096;
    std::vector<std::pair<std::uintptr_t, std::size_t>> ranges;
    for (const Span& span : spans) {
        // Spans that start past the mapping or are empty are skipped, and longer ones are clipped
        // to it.
        if (span.offset >= m_nMapped || span.bytes == 0)
            continue;
        const std::size_t bytes = std::min(span.bytes, m_nMapped - span.offset);
        // madvise takes whole pages from a page boundary.
        const std::uintptr_t from = (std::uintptr_t(m_pData) + span.offset) / page * page;
        const std::uintptr_t to = std::uintptr_t(m_pData) + span.offset + bytes;
        ranges.emplace_back(from, std::size_t(to - from));
    }
    if (ranges.empty())
        return;
    // Only the kernel touches the pages: nothing of the block is read or written here.
    m_prefault = std::thread([ranges = std::move(ranges)] {
        for (const auto& [from, bytes] : ranges)
            madvise(reinterpret_cast<void*>(from), bytes, MADV_POPULATE_WRITE);
    });
#else
    (void)spans;
#endif
}

void ZeroedPages::WaitPrefault()
{
    // The thread is not joinable when no Prefault started one or it has already been joined.
    if (m_prefault.joinable())
        m_prefault.join();
}

void ZeroedPages::Free()
{
    WaitPrefault();
    // The wait above ensures no madvise is still running on the pages being unmapped.
    if (m_pData)
        munmap(m_pData, m_nMapped);
    m_pData = nullptr;
    m_nBytes = m_nMapped = 0;
}

}  // namespace platform
