// What the waterfall and chart benchmarks share: a 10 s 44.1 kHz 16-bit stereo WAV file of a
// rising sweep, and the audio window's state as the frames read it.
#pragma once

#include "analysis/AudioWindowState.h"
#include "analysis/FFT3DFrame.h"
#include "app/WaterfallFileSource.h"
#include "app/core/BlockSizes.h"
#include "audio/WaveWnd.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline AudioWindowState ReadBenchWave(const CWaveWnd* wave)
{
    AudioWindowState s;
    s.bFileLoaded = wave->m_bFileLoaded;
    s.llPosition = wave->m_llPosition;
    s.nBlockFrames = wave->m_nBuf[CWaveWnd::kBufBlockFrames];
    return s;
}

inline void WriteSweepWave(const std::string& path)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const int frames = 441000;
    std::vector<BYTE> data(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        const int v = int(12000 * std::sin(2 * M_PI * (200.0 + 1500.0 * t) * t));
        for (int c = 0; c < 2; ++c) {
            data[size_t(i) * 4 + c * 2] = BYTE(v & 0xFF);
            data[size_t(i) * 4 + c * 2 + 1] = BYTE((v >> 8) & 0xFF);
        }
    }
    CRawFile f;
    f.Open(path, CRawFile::modeCreate);
    WriteWaveFileHeader(f, wfx, int64(data.size()), 0);
    f.WriteAt(kWaveHeaderBytes, data.data(), data.size());
    f.Close();
}

// The audio window opened on the sweep at path with blocks of blockFrames, its reader installed,
// and the waterfall source over it (installed too; the caller keeps it).
inline std::unique_ptr<CWaterfallFileSource> OpenSweepWave(CWaveWnd& wave, const std::string& path,
                                                           int blockFrames)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    WriteSweepWave(path);
    wave.Init();
    WAVEFORMATEX got;
    wave.CheckWaveFile(path, &got);
    wave.m_strFile = path;
    wave.m_bFileLoaded = 1;
    wave.m_nBuf[CWaveWnd::kBufBlockFrames] = blockFrames;
    SetAudioWindowReader(&ReadBenchWave);
    auto source = std::make_unique<CWaterfallFileSource>(
        &wave, [wfx](double s, int d) { return CBlockSizes::TimeToBytes(wfx, s, d); });
    SetWaterfallSource(source.get());
    return source;
}
