// The audio window opens both devices on the real PortAudio backend, without a sound card: the
// ALSA PCMs of tests/support/AlsaTestPcms.h stand for the recording and the playback device.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "audio/core/RawFile.h"
#include "audio/core/WaveFile.h"
#include "platform/AudioDevice.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "tests/support/AlsaTestPcms.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        platform::SetProfileFile(m_dir.filePath("Marvolet.ini").toStdString());
        platform::SetMessageBoxes(&m_boxes);
    }
    void TearDown() override
    {
        platform::SetProfileFile("");
        platform::SetMessageBoxes(nullptr);
    }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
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
    {
        CRawFile f;
        ASSERT_TRUE(f.Open(path, CRawFile::modeCreate));
        ASSERT_TRUE(WriteWaveFileHeader(f, wfx, 19200, 0));
        std::vector<BYTE> silence(19200, 0);
        ASSERT_TRUE(f.WriteAt(kWaveHeaderBytes, silence.data(), silence.size()));
    }
    ASSERT_TRUE(wave.OpenWaveOut(path, &wfx)) << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
    ASSERT_NE(wave.m_hWaveOut, nullptr);
    EXPECT_EQ(wave.m_hWaveOut->Reset(), platform::AUDIO_OK);
    EXPECT_EQ(wave.m_hWaveOut->Close(), platform::AUDIO_OK);
    wave.CloseDevice(CWaveWnd::kOut);
    EXPECT_EQ(wave.m_hWaveOut, nullptr);
    EXPECT_TRUE(m_boxes.Log().empty());
}
