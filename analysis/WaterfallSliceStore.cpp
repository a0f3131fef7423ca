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
        m_shown.assign(m_levels.begin(), m_levels.begin() + ptrdiff_t(Slices()) * m_stride);
        for (size_t at = 0; m_key.db && at + size_t(m_stride) <= m_shown.size(); at += size_t(m_stride))
            ToDecibelRange(m_shown.data() + at, m_key.first, m_key.last, m_key.dbRef);
    }
    return m_shown.data() + size_t(k) * size_t(m_stride);
}

BOOL CWaterfallSliceStore::AnalyseBlock(IWaterfallSource* src, int64 pos, int blockBytes,
                                        Analysis& a, int* first, int* last)
{
    return AnalyseInto(src, pos, blockBytes, a, a.spectrum, first, last);
}

int CWaterfallSliceStore::BlockFrames(int blockBytes, const Analysis& a)
{
    const int align = a.blockAlign ? a.blockAlign : 4;
    return std::min(blockBytes / align, a.maxFrames);
}

BOOL CWaterfallSliceStore::AnalyseInto(IWaterfallSource* src, int64 pos, int blockBytes,
                                       Analysis& a, float* out, int* first, int* last,
                                       bool readIntoOut)
{
    ++m_nAnalysedBlocks;
    const int channel = a.channel == 1 ? 1 : 0;
    float* into[2] = {a.slice[0], a.slice[1]};
    if (readIntoOut)
        into[channel] = out;
    const int got = src->ReadFilteredChannel(pos, channel, into[0], into[1]);
    if (got < blockBytes || blockBytes <= 0)
        return FALSE;
    const int frames = BlockFrames(blockBytes, a);
    if (!readIntoOut)
        std::memcpy(out, a.slice[channel], sizeof(float) * size_t(frames));
    a.points = a.fft->MagnitudeSpectrum(out, frames, a.window, a.zero);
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
    // The source may keep its file open for all the picture's blocks.
    struct Reads {
        IWaterfallSource* src;
        explicit Reads(IWaterfallSource* s) : src(s) { src->BeginReads(); }
        ~Reads() { src->EndReads(); }
        Reads(const Reads&) = delete;
        Reads& operator=(const Reads&) = delete;
    } reads(src);
    const int n = key.count, s = key.step, b = key.blockBytes;
    int first = key.first, last = key.last;
    const int64 bytes = int64(n + 1) * (int64(last) + 1) * int64(sizeof(float));
    const bool keep = bytes <= kWaterfallStoreLimit && last >= 0;
    // The storage of the last picture is used again: fresh memory costs a page fault per page.
    // Once the first block has set the row length, each kept block is read and analysed straight
    // into its row; the block (at most one float per byte read) and the transform's work beyond
    // the row run into the next row, written later, and into a tail kept at the end for the last
    // row.
    int stride = 0;
    bool strideHolds = true;
    size_t need = 0;              // floats the analysis writes
    const float* lastRow = nullptr;  // the last analysed block, when it went to a row
    auto rowFor = [&]() -> float* {
        if (!keep || !strideHolds || stride == 0 || m_positions.size() >= size_t(n + 1))
            return nullptr;
        const size_t at = m_positions.size() * size_t(stride);
        if (m_levels.size() < at + need)
            m_levels.resize(size_t(n + 1) * size_t(stride) + need);
        return m_levels.data() + at;
    };
    auto analyse = [&](int64 at, bool kept, const float** levels) {
        float* row = kept ? rowFor() : nullptr;
        if (!AnalyseInto(src, at, b, a, row ? row : a.spectrum, &first, &last, row != nullptr))
            return false;
        lastRow = row;
        *levels = row ? row : a.spectrum;
        if (!kept || !keep || !strideHolds)
            return true;
        if (stride != 0 && stride != last + 1) {
            strideHolds = false;
            return true;
        }
        if (stride == 0) {
            stride = last + 1;
            need = size_t(std::max({BlockFrames(b, a), a.points, stride, b}));
            m_positions.reserve(size_t(n + 1));
        }
        if (!row) {
            row = rowFor();
            if (!row) {
                strideHolds = false;
                return true;
            }
            std::copy(a.spectrum, a.spectrum + stride, row);
        }
        m_positions.push_back(at);
        return true;
    };
    bool analysed = false;
    const float* levels = nullptr;
    if (key.direction == 0) {
        const int64 length = src->DataLength();
        for (int i = 0; i <= n; ++i) {
            int64 at = key.spanStart + int64(i) * s;
            // A slice that starts inside the data but whose block would run past its end shows
            // the data's last block, so that the picture reaches the end of the data.
            if (i < n && at < length && at + b > length && length >= b)
                at = length - b;
            if (!analyse(at, i < n, &levels))
                break;
            analysed = true;
            if (i < n)
                draw(levels, at);
        }
    } else {
        for (int i = n; i >= 0; --i) {
            const int64 at = key.spanStart + int64(i) * s;
            if (at < 0)
                break;
            if (!analyse(at, true, &levels))
                continue;
            analysed = true;
            draw(levels, at);
        }
    }
    if (analysed && lastRow)
        std::copy(lastRow, lastRow + std::max(0, a.points), a.spectrum);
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
