// What the waterfall and time-frequency chart tests share: a block source of a stationary sine
// that logs the positions read, and a fixture with a started 3-D frame in an 800 x 600 pane.
#pragma once

#include "FrameTestSupport.h"
#include "analysis/FFT3DFrame.h"

#include <cmath>
#include <string>
#include <vector>

// Blocks of a 44.1 kHz 16-bit stereo signal: a sine at bin 200 of a 4096-frame block (or silence
// plus a step for the hidden-line case), generated on request; the positions read are logged.
class FakeSource : public IWaterfallSource {
public:
    int64 pos = 0;
    int64 length = 44100 * 4 * 12;
    int blockFrames = 4096;
    double amplitude = 50.0;
    int bin = 200;
    std::string filter = "off";
    int64 generation = 1;
    std::vector<int64> reads;

    int64 Position() const override { return pos; }
    void SetPosition(int64 p) override { pos = p; }
    int64 DataLength() const override { return length; }
    int BlockBytes() const override { return blockFrames * 4; }
    int ReadFilteredBlock(int64 at, float* ch0, float* ch1) override
    {
        reads.push_back(at);
        const int64 bytes = std::clamp<int64>(length - at, 0, BlockBytes());
        for (int i = 0; i < blockFrames; ++i) {
            const double v = amplitude * std::sin(2 * M_PI * bin * i / blockFrames);
            ch0[i] = float(i < bytes / 4 ? v : 0.0);
            ch1[i] = float(i < bytes / 4 ? v / 2 : 0.0);
        }
        return int(bytes);
    }
    int TimeToBytes(double seconds, int divisor) const override
    {
        int64 n = int64(176400.0 * seconds / (divisor ? divisor : 1));
        return int(n - n % 4);
    }
    std::string FilterKey() const override { return filter; }
    int64 Generation() const override { return generation; }
};

class WaterfallTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_previous = SetWaterfallSource(&source);
        audio.state.bFileLoaded = 1;
        m_spectrum.assign(FRAME_STORE_FLOATS, 0.0f);
        m_owner->m_nFrameKind[0] = FRAME_FFT3D;
        m_owner->m_nFrameMode = 0;
    }
    void TearDown() override
    {
        SetWaterfallSource(m_previous);
        FrameTest::TearDown();
    }
    template <class F = CFFT3DFrame>
    std::unique_ptr<F> Frame(int direction, int w = 800, int h = 600)
    {
        auto f = Make<F>();
        const WAVEFORMATEX wfx = Format(2, 16, 44100);
        f->SetWaveFormat(&wfx);
        f->SetWaveWnd(audio.Handle());
        f->SetFrameRect(0, 0, w, h);
        f->SetDirection(direction);
        f->SetSliceCount(20);
        f->m_bDB = 1;
        f->m_dDBRef[0] = f->m_dDBRef[1] = 1.0;
        f->SetYRange(40.0f, -100.0f, 0);
        f->SetData(2048, m_spectrum.data());
        f->SetRange(0.0f, 11025.0f);
        f->m_nCharWidth = 8;
        f->m_nCharHeight = 16;
        f->m_rcPlot = f->m_rcFrame;
        return f;
    }
    // Frame's frame on axis xAxis with the level scale yMax..yMin and the level lines upper and
    // lower, its slice's bins and axis made.
    template <class F = CFFT3DFrame>
    std::unique_ptr<F> LevelFrame(int direction, int xAxis, float yMax, float yMin, double upper, double lower)
    {
        auto f = Frame<F>(direction);
        f->SetXAxisType(xAxis);
        f->SetYRange(yMax, yMin, 0);
        f->m_dLevelUpper = upper;
        f->m_dLevelLower = lower;
        f->SetSliceBins();
        f->PrepareAxis();
        return f;
    }
    FakeSource source;
    FakeAudioWindow audio;
    std::vector<float> m_spectrum;

private:
    IWaterfallSource* m_previous = nullptr;
};
