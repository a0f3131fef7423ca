// A frame set on a temporary profile, with scripted message boxes and a clock moved by hand.
#pragma once

#include "analysis/FrameSet.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <clocale>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class FrameSetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        if (m_set && m_started)
            m_set->Exit();
        m_set.reset();
        std::setlocale(LC_ALL, "C");
    }
    // A started frame set.
    CFrameSet& Started()
    {
        m_set = std::make_unique<CFrameSet>();
        m_set->SetOwner(&m_format, nullptr, nullptr);
        EXPECT_TRUE(m_set->Init());
        m_started = true;
        return *m_set;
    }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    // The bytes of a file.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Switches to a locale that writes a decimal comma; FALSE when none is installed.
    static bool CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name))
                return true;
        return false;
    }
    static constexpr const char* kNoCommaLocale =
        "no de_DE or fr_FR locale is installed (scripts/setup.sh installs locales-all)";
    static WAVEFORMATEX Format(int channels, int bits, int rate)
    {
        return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
    }

    QTemporaryDir m_dir;
    std::string m_profile = Path("Marvolet.ini");
    platform::ScriptedMessageBoxes m_boxes;
    platform::ManualClock m_clock{0, 1700000000000LL};
    // The seams, put back when the test ends (after TearDown has closed the frame set).
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_profile};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScopedSeam m_clockSeam{platform::SetClock, &m_clock};
    WAVEFORMATEX m_format = Format(2, 16, 44100);
    std::unique_ptr<CFrameSet> m_set;
    bool m_started = false;
};
