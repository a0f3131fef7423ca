// The audio window opens both devices on the real PortAudio backend, without a sound card: the
// ALSA PCMs of tests/support/AlsaTestPcms.h stand for the recording and the playback device.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/dialogs/SelectSoundCardDlg.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"
#include "tests/support/WaveWriter.h"
#include "platform/AudioDevice.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/AlsaTestPcms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using Pcms = testsupport::AlsaTestPcms;

// Skipped only where the device layer's own PortAudio test skips.
class AudioWindowPortAudioTest : public testsupport::AlsaPcmsTest {
protected:
    void SetUp() override
    {
        testsupport::AlsaPcmsTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_profileSeam.emplace(platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString());
        m_boxesSeam.emplace(platform::SetMessageBoxes, &m_boxes);
    }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    // Installed once the test is known to run.
    std::optional<platform::ScopedSeam> m_profileSeam;
    std::optional<platform::ScopedSeam> m_boxesSeam;
};

// The controller as the audio window's owner, with a look at the window before each buffer's
// levels are measured (after the rings took the buffers before it).
class WatchingOwner : public IWaveOwner {
public:
    WatchingOwner(IWaveOwner& owner, std::function<void()> check) : m_owner(owner), m_check(std::move(check)) {}
    BOOL ComputeBlockSizes() override { return m_owner.ComputeBlockSizes(); }
    BOOL AllocBlockBuffers(int nSet, int nFrames) override { return m_owner.AllocBlockBuffers(nSet, nFrames); }
    float* BlockBuffer(int nSet, int nChannel) override { return m_owner.BlockBuffer(nSet, nChannel); }
    float ComputeLevel(int nCount, const float* pSamples, int nChannel) override
    {
        m_check();
        return m_owner.ComputeLevel(nCount, pSamples, nChannel);
    }
    void SetStatusText(const std::string& strText) override { m_owner.SetStatusText(strText); }
    void PlayEnded() override { m_owner.PlayEnded(); }
    void TakeRecordStamp() override { m_owner.TakeRecordStamp(); }
    void StopRequested() override { m_owner.StopRequested(); }

private:
    IWaveOwner& m_owner;
    std::function<void()> m_check;
};

}  // namespace

TEST_F(AudioWindowPortAudioTest, BothDevicesOpenTakeTheirBuffersAndCloseCleanly)
{
    ASSERT_TRUE(platform::AudioRefreshDevices());
    const int tone = Pcms::FindDevice(platform::AudioDir::Input, Pcms::kTonePcm);
    const int null = Pcms::FindDevice(platform::AudioDir::Output, Pcms::kNullPcm);
    ASSERT_GE(tone, 0);
    ASSERT_GE(null, 0);
    WriteProfileInt("SoundCard", "DevIdNo2", tone);
    WriteProfileInt("SoundCard", "DevIdNo1", null);

    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    CWaveWnd& wave = obj.m_wave;
    ASSERT_TRUE(obj.IsStarted());

    WAVEFORMATEX wfx{};
    ASSERT_TRUE(wave.OpenWaveIn(m_dir.filePath("rec.wav").toStdString(), Pcms::kRate, 16, 1, &wfx))
        << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
    obj.m_wfx = wfx;
    ASSERT_TRUE(wave.PrepareBuffers(CWaveWnd::kIn));
    ASSERT_TRUE(wave.AllocHeaders(CWaveWnd::kIn));
    EXPECT_EQ(wave.m_hWaveIn->BufferCount(), 256);  // 524288 / 2048
    EXPECT_EQ(wave.m_hWaveIn->Close(), platform::AUDIO_OK);
    wave.CloseDevice(CWaveWnd::kIn);
    EXPECT_EQ(wave.m_hWaveIn, nullptr);

    const std::string path = m_dir.filePath("play.wav").toStdString();
    ASSERT_TRUE(testsupport::WriteWaveFile(path, wfx, std::vector<BYTE>(19200, 0)));
    ASSERT_TRUE(wave.OpenWaveOut(path, &wfx)) << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
    ASSERT_NE(wave.m_hWaveOut, nullptr);
    EXPECT_EQ(wave.m_hWaveOut->Reset(), platform::AUDIO_OK);
    EXPECT_EQ(wave.m_hWaveOut->Close(), platform::AUDIO_OK);
    wave.CloseDevice(CWaveWnd::kOut);
    EXPECT_EQ(wave.m_hWaveOut, nullptr);
    EXPECT_TRUE(m_boxes.Log().empty());
}

// The file PCM is listed as a recording row under its own device number; choosing it stores
// that number, and monitoring then fills the rings with the infile's sine from its first frame.
TEST_F(AudioWindowPortAudioTest, TheChosenFilePcmIsStoredByNumberAndMonitoringHearsItsSine)
{
    WriteProfileInt("SoundCard", "DevIdNo1", 0);
    WriteProfileInt("SoundCard", "DevIdNo2", 0);
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    CWaveWnd& wave = obj.m_wave;
    ASSERT_TRUE(obj.IsStarted());

    int row = -1, rowDevice = -2;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CSelectSoundCardDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        for (int i = 0; i < dlg->RecList()->count(); ++i)
            if (dlg->RecList()->item(i)->text().toStdString() == Pcms::kTonePcm)
                row = i;
        if (row >= 0) {
            rowDevice = dlg->m_nRecDevice[std::size_t(row)];
            dlg->RecList()->setCurrentRow(row);
        }
        QTest::mouseClick(dlg->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    ASSERT_TRUE(obj.SelectSoundCard());
    // The dialog took a fresh list, so the numbers are the layer's numbers now.
    const int tone = Pcms::FindDevice(platform::AudioDir::Input, Pcms::kTonePcm);
    ASSERT_GE(tone, 0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(rowDevice, tone);
    EXPECT_EQ(GetProfileInt("SoundCard", "DevIdNo2", -99), tone);

    WAVEFORMATEX wfx{};
    ASSERT_TRUE(wave.OpenWaveIn(m_dir.filePath("rec.wav").toStdString(), Pcms::kRate, 16, 1, &wfx))
        << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
    obj.m_wfx = wfx;
    // The null slave runs as fast as it is read, and one turn of the event loop can take the
    // rings past a lap: the first frames are taken when the next buffer comes in.
    constexpr int kFrames = 64;
    std::vector<float> ring[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    int taken = 0;   // ring bytes when the frames were taken
    WatchingOwner watcher(obj, [&] {
        if (taken || wave.m_nRingWritePos[0] < kFrames * 4 || wave.m_bRingWrapped[0])
            return;
        taken = wave.m_nRingWritePos[0];
        for (int ch = 0; ch < 2; ++ch) {
            wave.m_rings[ch].Seek(0, 0);
            wave.m_rings[ch].Read(ring[ch].data(), kFrames * 4);
            wave.m_rings[ch].Seek(wave.m_nRingWritePos[ch], 0);
        }
    });
    wave.SetOwner(&watcher);
    ASSERT_TRUE(wave.StartMonitor()) << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
    QElapsedTimer t;
    t.start();
    while (!taken && !wave.m_bRingWrapped[0] && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    wave.StopMonitor();
    wave.SetOwner(&obj);
    ASSERT_GE(taken, kFrames * 4);

    std::vector<BYTE> pcm;
    for (int f = 0; f < kFrames; ++f)
        for (int ch = 0; ch < 2; ++ch) {
            const std::int16_t s = Pcms::ToneSample(f, ch);
            pcm.push_back(BYTE(s & 0xFF));
            pcm.push_back(BYTE((s >> 8) & 0xFF));
        }
    std::vector<float> want[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    ASSERT_EQ(PcmToFloat(wfx, pcm.data(), int(pcm.size()), want[0].data(), want[1].data(), TRUE), kFrames);
    EXPECT_EQ(ring[0], want[0]);
    EXPECT_EQ(ring[1], want[1]);
    EXPECT_TRUE(m_boxes.Log().empty());
}
