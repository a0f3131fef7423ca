// CWaterfallSliceStore: the slices of one full picture of the waterfall or the time-frequency
// chart. It reads the span's blocks from the waterfall source, turns each into a magnitude
// spectrum (the frame's channel, the frame set's window and zero fill) and hands it to the frame
// to draw, which takes it to dB where it shows dB (a pixel column of many bins needs only its
// highest magnitude in dB); it keeps what it analysed, keyed by everything the analysis depends on, so that
// a later picture with the same key is drawn from the kept slices without reading the file.
//
// Both frames own one (the chart through its 3-D base); the store knows nothing of drawing.
#pragma once

#include "common/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class CFFTEngine;
class IWaterfallSource;

// Above this a picture's slices are not kept.
constexpr int64 kWaterfallStoreLimit = 64ll * 1024 * 1024;

class CWaterfallSliceStore {
public:
    // Everything an analysis depends on: two pictures with equal keys have the same slices.
    // step, count, direction and blockBytes also say which blocks a picture reads.
    struct Key {
        int64 generation = -1, position = 0, spanStart = 0, spanEnd = 0;
        int step = 0, count = 0, direction = 0, channel = 0, blockBytes = 0, window = 0,
            zero = 0, db = 0, first = 0, last = 0;
        double dbRef = 0.0;
        WAVEFORMATEX wfx{};
        std::string filter;
        bool operator==(const Key& o) const;
    };

    // How one block becomes a slice, and the frame's buffers it goes through.
    struct Analysis {
        CFFTEngine* fft = nullptr;
        int window = 0, zero = 0;
        int channel = 0;     // 1: the second channel
        int blockAlign = 4;  // bytes per frame of the file
        int maxFrames = 0;   // the most frames one spectrum may take
        BOOL db = FALSE;
        double dbRef = 1.0;
        float* spectrum = nullptr;     // the frame's spectrum buffer
        float* slice[2] = {nullptr, nullptr};  // the frame's block buffers, one per channel
        // Called with the point count of each analysed block: the frame takes it and names the
        // bins it shows for it (first..last, levels by bin; last < first for none).
        std::function<void(int points, int* first, int* last)> shownBins;
        int points = 0;  // the frame's point count before the picture, and after it
    };

    // Draws one picture's slices through draw(magnitudes, analysisPosition), in drawing order:
    // direction 0 from the span's start (block count is analysed but not drawn), direction 1
    // newest first. From the store when it holds key, else analysed from src and kept when the
    // slices fit kWaterfallStoreLimit. Afterwards the spectrum buffer holds the spectrum of the
    // last block analysed (the one the store kept with it), its shown bins in dB when
    // analysis.db, and analysis.points its point count.
    // key.first and key.last are the shown bins before the picture.
    void DrawPicture(IWaterfallSource* src, const Key& key, Analysis& analysis,
                     const std::function<void(const float* levels, int64 position)>& draw);

    // Reads the block at pos and analyses it into magnitudes in the spectrum buffer; FALSE for a
    // short read.
    // first and last come back as the shown bins of its point count (analysis.points).
    BOOL AnalyseBlock(IWaterfallSource* src, int64 pos, int blockBytes, Analysis& analysis,
                      int* first, int* last);

    // As AnalyseBlock, into out, which holds max(frames, points) floats; with readIntoOut the
    // block's channel is read straight into out (instead of into its slice buffer and copied),
    // which then holds max(blockBytes, points) floats.
    BOOL AnalyseInto(IWaterfallSource* src, int64 pos, int blockBytes, Analysis& analysis,
                     float* out, int* first, int* last, bool readIntoOut = false);
    static int BlockFrames(int blockBytes, const Analysis& analysis);

    // Forgets the kept slices (a file opened, a recording ended); their storage is kept for the
    // next picture.
    void Drop();
    // Drop, and the storage given back.
    void Release();

    // The kept slices in drawing order (magnitudes by bin); 0, null and -1 without a store.
    int Slices() const { return m_valid ? int(m_positions.size()) : 0; }
    const float* Slice(int k) const
    {
        return k >= 0 && k < Slices() ? m_levels.data() + size_t(k) * size_t(m_stride) : nullptr;
    }
    int64 Position(int k) const { return k >= 0 && k < Slices() ? m_positions[size_t(k)] : -1; }
    // Slice k as shown: its shown bins in dB when the key says dB (made on the first call after
    // a picture, kept until the next); null without a store.
    const float* Levels(int k) const;
    // Blocks analysed since construction.
    int64 AnalysedBlocks() const { return m_nAnalysedBlocks; }

private:
    bool m_valid = false;
    Key m_key;
    int m_stride = 0;                // floats per slice (bins 0..last)
    std::vector<float> m_levels;     // slice k at k * m_stride; its size only grows until Release
    std::vector<int64> m_positions;  // the analysis position of each slice
    std::vector<float> m_spectrum;   // the spectrum the picture leaves in the buffer
    mutable std::vector<float> m_shown;  // the kept slices as shown, once asked for
    int m_points = 0;
    int64 m_nAnalysedBlocks = 0;
};
