// ALSA PCMs for the tests that run the real PortAudio backend without a sound card, declared in
// a temporary $HOME/.asoundrc: "marvolet_tone", a "type file" PCM that records a known 48 kHz
// 16-bit stereo sine from its infile, and "marvolet_null", a "type null" PCM that takes playback.
#pragma once

#include "platform/AudioDevice.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <portaudio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

class AlsaTestPcms {
public:
    static constexpr int kRate = 48000;
    static constexpr int kToneFrames = 3 * kRate;  // longer than any capture of the tests
    static constexpr const char* kTonePcm = "marvolet_tone";
    static constexpr const char* kNullPcm = "marvolet_null";

    // The known signal of the infile: 1 kHz at 10000 on the left, 250 Hz at 5000 on the right.
    static std::int16_t ToneSample(int frame, int ch)
    {
        const double f = ch == 0 ? 1000.0 : 250.0;
        const double a = ch == 0 ? 10000.0 : 5000.0;
        return std::int16_t(std::lround(a * std::sin(2.0 * M_PI * f * frame / kRate)));
    }

    // Writes the infile and the .asoundrc, points $HOME at them and selects PortAudio.
    void Install()
    {
        const QString dir = m_home.path();
        std::vector<char> raw;
        for (int f = 0; f < kToneFrames; ++f)
            for (int ch = 0; ch < 2; ++ch) {
                const std::int16_t s = ToneSample(f, ch);
                raw.push_back(char(s & 0xFF));
                raw.push_back(char((s >> 8) & 0xFF));
            }
        QFile tone(dir + "/tone.raw");
        tone.open(QIODevice::WriteOnly);
        tone.write(raw.data(), qint64(raw.size()));
        tone.close();
        QFile rc(dir + "/.asoundrc");
        rc.open(QIODevice::WriteOnly);
        rc.write(QString("pcm.marvolet_tone {\n"
                         "  type file\n"
                         "  slave.pcm \"marvolet_null\"\n"
                         "  file \"/dev/null\"\n"
                         "  infile \"%1/tone.raw\"\n"
                         "  format \"raw\"\n"
                         "}\n"
                         "pcm.marvolet_null {\n"
                         "  type null\n"
                         "}\n")
                     .arg(dir)
                     .toUtf8());
        rc.close();
        setenv("HOME", dir.toUtf8().constData(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("JACK_NO_START_SERVER", "1", 1);
        platform::SetAudioBackend(platform::AudioBackendKind::PortAudio);
    }

    std::string Home() const { return m_home.path().toStdString(); }

    // Why the PortAudio tests cannot run on this machine; empty when they can.
    static std::string SkipReason()
    {
        if (Pa_Initialize() != paNoError)
            return "PortAudio cannot be initialised on this machine";
        const bool alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA) >= 0;
        Pa_Terminate();
        return alsa ? std::string() : std::string("PortAudio has no ALSA host API on this machine");
    }

    // The number of the device with that name in the direction, -1 when there is none.
    static int FindDevice(platform::AudioDir dir, const std::string& name)
    {
        for (int i = 0; i < platform::AudioDeviceCount(dir); ++i) {
            platform::AudioDeviceInfo info;
            if (platform::AudioDescribeDevice(dir, i, info) == platform::AUDIO_OK && info.name == name)
                return i;
        }
        return -1;
    }

private:
    QTemporaryDir m_home;
};

// A test suite on the PCMs: installed once for the suite, each test skipped where PortAudio
// cannot run.
class AlsaPcmsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pcms = new AlsaTestPcms;
        s_pcms->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_pcms;
        s_pcms = nullptr;
    }
    void SetUp() override
    {
        const std::string reason = AlsaTestPcms::SkipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
    static inline AlsaTestPcms* s_pcms = nullptr;
};

}  // namespace testsupport
