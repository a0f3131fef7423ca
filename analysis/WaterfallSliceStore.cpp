#include "analysis/WaterfallSliceStore.h"
#include "analysis/FFT3DFrame.h"
#include "common/FFTEngine.h"
#include "common/LevelHelpers.h"

#include <algorithm>
#include <cstring>

bool CWaterfallSliceStore::Key::operator==(const Key& o) const
{
    return generation == o.generation && position == o.position && spanStart == o.spanStart &&
           spanEnd == o.spanEnd && step == o.step && count == o.count &&
           direction == o.direction && channel == o.channel && blockBytes == o.blockBytes &&
           window == o.window && zero == o.zero && db == o.db && first == o.first &&
           last == o.last && dbRef == o.dbRef && filter == o.filter &&
           wfx.wFormatTag == o.wfx.wFormatTag && wfx.nChannels == o.wfx.nChannels &&
           wfx.nSamplesPerSec == o.wfx.nSamplesPerSec && wfx.wBitsPerSample == o.wfx.wBitsPerSample &&
           wfx.nBlockAlign == o.wfx.nBlockAlign && wfx.nAvgBytesPerSec == o.wfx.nAvgBytesPerSec;
}

void CWaterfallSliceStore::Drop()
{
    m_valid = false;
    m_key = Key{};
    m_stride = 0;
    m_levels.clear();
    m_positions.clear();
    m_spectrum.clear();
    m_shown.clear();
    m_points = 0;
}

void CWaterfallSliceStore::Release()
{
    Drop();
    m_levels = std::vector<float>();
    m_positions = std::vector<int64>();
    m_spectrum = std::vector<float>();
    m_shown = std::vector<float>();
}

const float* CWaterfallSliceStore::Levels(int k) const
{
    if (k < 0 || k >= Slices())
        return nullptr;
    if (m_shown.empty()) {
        m_shown = m_levels;
        for (size_t at = 0; m_key.db && at + size_t(m_stride) <= m_shown.size(); at += size_t(m_stride))
            ToDecibelRange(m_shown.data() + at, m_key.first, m_key.last, m_key.dbRef);
    }
    return m_shown.data() + size_t(k) * size_t(m_stride);
}

BOOL CWaterfallSliceStore::AnalyseBlock(IWaterfallSource* src, int64 pos, int blockBytes,
                                        Analysis& a, int* first, int* last)
{
    ++m_nAnalysedBlocks;
    const int got = src->ReadFilteredBlock(pos, a.slice[0], a.slice[1]);
    if (got < blockBytes || blockBytes <= 0)
        return FALSE;
    const int align = a.blockAlign ? a.blockAlign : 4;
    const int frames = std::min(blockBytes / align, a.maxFrames);
    std::memcpy(a.spectrum, a.slice[a.channel == 1 ? 1 : 0], sizeof(float) * size_t(frames));
    a.points = a.fft->MagnitudeSpectrum(a.spectrum, frames, a.window, a.zero);
    a.shownBins(a.points, first, last);
    return TRUE;
}

void CWaterfallSliceStore::DrawPicture(IWaterfallSource* src, const Key& key, Analysis& a,
                                       const std::function<void(const float*, int64)>& draw)
{
    if (m_valid && m_key == key) {
        const size_t count = m_positions.size();
        for (size_t k = 0; k < count; ++k)
            draw(m_levels.data() + k * size_t(m_stride), m_positions[k]);
        std::copy(m_spectrum.begin(), m_spectrum.end(), a.spectrum);
        a.points = m_points;
        return;
    }
    Drop();
    const int n = key.count, s = key.step, b = key.blockBytes;
    int first = key.first, last = key.last;
    const int64 bytes = int64(n + 1) * (int64(last) + 1) * int64(sizeof(float));
    const bool keep = bytes <= kWaterfallStoreLimit && last >= 0;
    // The storage of the last picture is used again: fresh memory costs a page fault per page.
    int stride = 0;
    bool strideHolds = true;
    auto remember = [&](int64 position) {
        if (!keep || !strideHolds)
            return;
        if (stride != 0 && stride != last + 1) {
            strideHolds = false;
            return;
        }
        stride = last + 1;
        m_levels.reserve(size_t(n + 1) * size_t(stride));
        m_positions.reserve(size_t(n + 1));
        m_levels.insert(m_levels.end(), a.spectrum, a.spectrum + stride);
        m_positions.push_back(position);
    };
    bool analysed = false;
    if (key.direction == 0) {
        for (int i = 0; i <= n; ++i) {
            const int64 at = key.spanStart + int64(i) * s;
            if (!AnalyseBlock(src, at, b, a, &first, &last))
                break;
            analysed = true;
            if (i < n) {
                remember(at);
                draw(a.spectrum, at);
            }
        }
    } else {
        for (int i = n; i >= 0; --i) {
            const int64 at = key.spanStart + int64(i) * s;
            if (at < 0)
                break;
            if (!AnalyseBlock(src, at, b, a, &first, &last))
                continue;
            analysed = true;
            remember(at);
            draw(a.spectrum, at);
        }
    }
    // The spectrum left in the buffer is shown as the frame shows its own.
    if (analysed && a.db)
        ToDecibelRange(a.spectrum, first, last, a.dbRef);
    // The first block may have changed the point count and so the shown bins.
    if (keep && stride == last + 1 && strideHolds) {
        m_key = key;
        m_key.first = first;
        m_key.last = last;
        m_stride = stride;
        m_spectrum.assign(a.spectrum, a.spectrum + std::max(0, a.points));
        m_points = a.points;
        m_valid = !m_positions.empty();
    }
    if (!m_valid)
        Drop();
}
