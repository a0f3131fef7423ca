// What the frame-set fuzz targets share: an offscreen application, a temporary folder for the
// input file and the settings, message boxes that are answered at once, and a started frame set
// that draws its passes on a surface of its own.
#pragma once

#include "analysis/FrameSet.h"
#include "audio/core/WaveConvert.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/FileIO.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzhost {

// Answers every box with its default and keeps nothing.
class SilentBoxes : public platform::IMessageBoxes {
public:
    int Show(const std::string&, const std::string&, UINT type) override
    {
        const UINT buttons = type & 0x0F;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

// The application and one frame set, started once (starting one per input would spend nearly all
// the time clearing its stores).
class Host {
public:
    Host()
    {
        platform::SetMessageBoxes(&m_boxes);
        platform::SetProfileFile(Path("Marvolet.ini"));
        m_set.SetOwner(&m_format, nullptr, nullptr);
        if (!m_set.Init())
            __builtin_trap();
        m_surface->Resize(QSize(kWidth, kHeight), 1.0);
        m_client.CreateWindowDC(m_surface);
        m_set.m_pClientDC = &m_client;
        m_set.m_dcMem.CreateCompatibleDC(&m_client);
    }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    CFrameSet& Set() { return m_set; }
    // Writes the bytes to the file at path, replacing it.
    static void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
    {
        platform::File f;
        if (!f.Open(path, platform::File::modeWrite | platform::File::modeCreate) || (size && !f.Write(data, size)))
            __builtin_trap();  // the fuzzer's own folder failed
        f.Close();
    }
    // One pass over the whole view.
    void DrawPass() { m_set.DrawNow(nullptr, &m_view, RECT{0, 0, kWidth, kHeight}, m_format, -1); }

private:
    // The application, before every member that needs one.
    struct Application {
        Application()
        {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            app = std::make_unique<QApplication>(argc, argv);
        }
        int argc = 1;
        char name[8] = "fuzz";
        char* argv[2] = {name, nullptr};
        std::unique_ptr<QApplication> app;
    };

    static constexpr int kWidth = 640, kHeight = 360;
    Application m_app;
    QTemporaryDir m_dir;
    SilentBoxes m_boxes;
    WAVEFORMATEX m_format = MakePcmFormat(44100, 16, 2);
    CFrameSet m_set;
    std::shared_ptr<platform::ScreenSurface> m_surface = std::make_shared<platform::ScreenSurface>(nullptr);
    CDC m_client;
    QWidget m_view;
};

inline Host& TheHost()
{
    static Host host;
    return host;
}

}  // namespace fuzzhost
