// A large zeroed block straight from the system (an anonymous mapping): its pages cost nothing
// until first written. With huge pages asked for, the block is laid on 2 MiB boundaries and
// marked for the kernel's transparent huge pages, so that writing a few megabytes at once (the
// waveform window of a file just opened) takes a few page faults instead of about 250 a
// megabyte, each of which is a round trip through the kernel. Where the system gives no huge
// pages (turned off, none free, another kernel) the block works the same on ordinary pages.
#pragma once

#include "common/WinTypes.h"

#include <cstddef>
#include <initializer_list>
#include <thread>

namespace platform {

class ZeroedPages {
public:
    static constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

    ZeroedPages() = default;
    ~ZeroedPages() { Free(); }
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    // Maps bytes (more than 0) of zeroed memory, freeing any block held before; with hugePages
    // the start is 2 MiB aligned. FALSE, with nothing held, when the system refuses the mapping.
    BOOL Allocate(std::size_t bytes, bool hugePages);
    void Free();

    // Has the kernel lay out (and clear) the pages of each given span of the block, offset and
    // length in bytes, on a thread of its own, so that the first writes there find them ready
    // instead of faulting them in one by one: the program's first picture of a file need not
    // wait for its waveform window's megabytes to be cleared. The contents do not change (the
    // pages read as zeros either way) and the block stays usable meanwhile; what lies outside
    // the block is left out. Where the kernel cannot populate a range (before Linux 5.14) nothing
    // happens. Free, a new Allocate or a new Prefault first waits for the one under way.
    struct Span {
        std::size_t offset, bytes;
    };
    void Prefault(std::initializer_list<Span> spans);
    void WaitPrefault();

    void* Data() const { return m_pData; }
    std::size_t Size() const { return m_nBytes; }

private:
    void* m_pData = nullptr;
    std::size_t m_nBytes = 0;     // as asked for
    std::size_t m_nMapped = 0;    // whole pages mapped from m_pData
    std::thread m_prefault;       // the kernel laying out pages asked for by Prefault
};

}  // namespace platform
