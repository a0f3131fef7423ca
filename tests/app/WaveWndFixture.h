// A started controller with its audio window on the simulated sound card, the scripted file
// I/O with its fault plan, the seams of tests/support/ScriptedSeams.h (the recording goes to
// RecordPath() in its folder), and the readers that cross-check a recorded file (ours,
// libsndfile, sox's soxi).
#pragma once

#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "audio/core/WaveFile.h"
#include "audio/WaveWnd.h"
#include "platform/AudioSim.h"
#include "platform/core/FileIO.h"
#include "platform/core/ScopedSeam.h"
#include "platform/Dialogs.h"
#include "SimulatedCard.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "res/Strings.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/WaveWriter.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wavewnd_test {

using platform::AudioSim;

// What three independent readers say about a WAV file.
struct ReaderView {
    bool oursAccepted = false;
    int64 oursFrames = -1;
    int64 sndfileFrames = -1;
    int64 soxiSamples = -1;
};

// The program's own check and libsndfile (which reads an RF64 file's ds64 sizes); soxiSamples
// stays -1.
inline ReaderView ReadWithOursAndSndfile(const std::string& path)
{
    ReaderView v;
    const WaveCheckResult r = CheckWaveFile(path);
    v.oursAccepted = r.bAccepted;
    if (r.bAccepted && r.info.wfx.nBlockAlign)
        v.oursFrames = r.info.llDataLength / r.info.wfx.nBlockAlign;
    SF_INFO info{};
    if (SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info)) {
        v.sndfileFrames = info.frames;
        sf_close(sf);
    }
    return v;
}

// The two above and sox's soxi.
inline ReaderView ReadWithAllThree(const std::string& path, int waitMs = 30000)
{
    ReaderView v = ReadWithOursAndSndfile(path);
    QProcess soxi;
    soxi.start("soxi", QStringList{"-s", QString::fromStdString(path)});
    if (soxi.waitForFinished(waitMs) && soxi.exitCode() == 0)
        v.soxiSamples = soxi.readAllStandardOutput().trimmed().toLongLong();
    return v;
}

inline std::vector<BYTE> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Bytes of a counting pattern that never repeats within a few megabytes.
inline std::vector<BYTE> Pattern(std::size_t n, std::uint32_t seed = 1)
{
    std::vector<BYTE> b(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = BYTE(x >> 24);
    }
    return b;
}

class WaveWndTest : public testsupport::ScriptedSeamsTest {
protected:
    void SetUp() override
    {
        ScriptedSeamsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
        m_view = std::make_unique<CQuorvelView>();
        ASSERT_TRUE(Obj().IsStarted());
        Obj().m_strTempWave = RecordPath();
        Wave().m_strTempFilter = Path("tempfilter.dat");
    }
    void TearDown() override
    {
        AudioSim::RunUntilQuiet();
        m_view.reset();
        AudioSim::ResetAll();
    }

    CQuorvelObj& Obj() { return m_view->m_obj; }
    CWaveWnd& Wave() { return m_view->m_obj.m_wave; }
    std::string RecordPath() const { return Path("temp.wav"); }
    int BufBytes() { return Wave().m_nBuf[CWaveWnd::kBufBytes]; }
    int BufFrames() { return BufBytes() / Wave().m_wfx.nBlockAlign; }

    // Opens the recording device as the record and monitor commands do (the device format
    // becomes the controller's), with the source's bytes as the recorded sound.
    bool OpenIn(int rate, int bits, int stereo, const std::vector<BYTE>& source)
    {
        AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(source, false));
        WAVEFORMATEX wfx{};
        if (!Wave().OpenWaveIn(RecordPath(), rate, bits, stereo, &wfx))
            return false;
        Obj().m_wfx = wfx;
        return true;
    }
    // Opens the playback device on a file as the play commands do.
    bool OpenOut(const std::string& path)
    {
        WAVEFORMATEX wfx{};
        if (!Wave().OpenWaveOut(path, &wfx))
            return false;
        Obj().m_wfx = wfx;
        return true;
    }
    // The play position moved to pos (bytes after the data start) as the position slider moves it.
    void PlayTo(int64 pos) { ASSERT_TRUE(Wave().SetPosition(pos)); }
    // Lets n input buffers' worth of time pass, one buffer at a time, handling every notice.
    void Buffers(int n)
    {
        for (int i = 0; i < n; ++i) {
            AudioSim::AdvanceFrames(BufFrames());
            AudioSim::RunUntilQuiet();
        }
    }
    // A WAV file written by the program's own header writer.
    std::string WriteWave(const char* name, const WAVEFORMATEX& wfx, const std::vector<BYTE>& data, int64 tStart = 0)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(testsupport::WriteWaveFile(path, wfx, data, {.tStart = tStart}));
        return path;
    }
    void SetPlan(const platform::FileFaultPlan& plan) { m_io.SetPlan(plan); }
    // The names in the temporary folder (nothing left behind by a failed job).
    std::set<std::string> Folder() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.path().toStdString()))
            names.insert(e.path().filename().string());
        return names;
    }

    platform::ScriptedFileIO m_io;
    // Put back when the test ends (after TearDown has closed the view), as the base's seams.
    platform::ScopedSeam m_ioSeam{platform::SetFileIO, &m_io};
    std::unique_ptr<CQuorvelView> m_view;
};

// The controller's record and play commands: the card's input loops a counting pattern.
class RecordCommandsTest : public WaveWndTest {
protected:
    void SetUp() override
    {
        WaveWndTest::SetUp();
        if (HasFatalFailure())
            return;
        AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(400000, 5), true));
    }
};

// A played file and a simulated input for the tests that hold every drawing pass until the
// user-interface thread waits for it (stops and commands during a pass).
class HeldPassWaveTest : public WaveWndTest {
protected:
    void SetUp() override
    {
        WaveWndTest::SetUp();
        m_view->resize(640, 400);
        Obj().OnSize(640, 400);
        AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(4000000, 5), true));
        // 2 s of 44100 Hz 16-bit stereo: the heard position moves past the queued buffers.
        m_file = WriteWave("play.wav", MakePcmFormat(44100, 16, 2), Pattern(44100 * 4 * 2, 3));
    }
    void TearDown() override
    {
        Obj().m_frames.HoldPassesUntilWaited(FALSE);
        WaveWndTest::TearDown();
    }
    std::string m_file;
};

}  // namespace wavewnd_test
