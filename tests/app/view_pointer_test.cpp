// The pointer through the view: Qt mouse events over a drawn spectrum pane move its cursor, a
// drag answered with Zoom pushes the selected frequencies, and a right release zooms back.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "res/Menus.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

class ViewPointerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QImage Surface(CQuorvelView& view)
    {
        platform::DrawLocker lock(view.Surface()->DrawLock());
        return view.Surface()->Image().copy();
    }
    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScriptedPopupMenus m_menus;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScopedSeam m_menusSeam{platform::SetPopupMenus, &m_menus};
};

TEST_F(ViewPointerTest, MouseEventsMoveTheCursorZoomAndZoomBack)
{
    CQuorvelView view;
    view.resize(900, 500);
    view.show();
    QCoreApplication::processEvents();  // the redraw the start and the resize asked for runs first
    ASSERT_TRUE(view.m_obj.IsStarted());
    ASSERT_EQ(view.Surface()->Size(), QSize(900, 500));
    CFrameSet& set = view.m_obj.m_frames;
    set.m_nFrameMode = 0;
    set.m_nFrameKind[0] = FRAME_FFT2D;
    set.m_nChMode = 0;
    set.SetGraphRect(0, 0, 900, 500);
    set.SetupFrames(0);
    // 4800 bins at 48 kHz: bin i is 5 i Hz.
    std::vector<float> spectrum(4800);
    for (int i = 0; i < 4800; ++i)
        spectrum[i] = float(20 + (i * 7) % 50);
    CFFT2DFrame& f = set.m_fft2DFrame[0];
    f.m_wfx.nSamplesPerSec = 48000;
    f.SetFrameRect(0, 0, 900, 500);
    f.SetData(4800, spectrum.data());
    f.SetYRange(100, 0, 0);
    f.SetRange(0, 2000);
    {
        std::unique_ptr<CDC> dc = view.GetDC();
        ASSERT_TRUE(f.Draw(dc.get(), nullptr));
    }
    const QImage drawn = Surface(view);
    auto at = [&](int hz) { return QPoint(int(hz / 5 * f.m_dXScale + f.m_dXOffset + 0.5), 250); };

    QTest::mouseMove(&view, at(700));
    EXPECT_EQ(f.m_nCursor, 140);
    EXPECT_NEAR(f.m_fCursorValue, 700.0f, 0.01);
    const QImage withCursor = Surface(view);
    const QRect readout(f.m_rcPlot.left, 0, f.m_rcPlot.right - f.m_rcPlot.left, f.m_rcPlot.top);
    EXPECT_NE(withCursor.copy(readout), drawn.copy(readout));

    m_menus.Answer(res::ID_FREQ_ZOOM);
    QTest::mousePress(&view, Qt::LeftButton, {}, at(1000));
    QTest::mouseMove(&view, at(1250));
    QTest::mouseMove(&view, at(1500));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(1500));
    ASSERT_EQ(m_menus.Log().size(), 1u);
    EXPECT_EQ(set.m_nFreqZoomDepth, 0);  // not before the handler has returned
    QCoreApplication::processEvents();
    EXPECT_EQ(set.m_nFreqZoomDepth, 1);
    EXPECT_EQ(set.FreqMin[1], 1000);
    EXPECT_EQ(set.FreqMax[1], 1500);
    // No band is left in the plot: only the cross at the release point differs from the picture.
    const QImage released = Surface(view);
    const int crossX = f.m_nCrossX;
    for (int x = f.m_rcPlot.left; x < f.m_rcPlot.right; x += 3)
        if (std::abs(x - crossX) > 21) {
            EXPECT_EQ(released.pixel(x, f.m_rcPlot.top + 2), drawn.pixel(x, f.m_rcPlot.top + 2)) << x;
        }

    QTest::mousePress(&view, Qt::RightButton, {}, at(1200));
    QTest::mouseRelease(&view, Qt::RightButton, {}, at(1200));
    EXPECT_EQ(set.m_nFreqZoomDepth, 0);
    EXPECT_EQ(set.m_bMouseCaptured, 0);
}

}  // namespace
