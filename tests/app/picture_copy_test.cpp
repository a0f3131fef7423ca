// The picture copy of the panes on the demo recording in the real main window, offscreen: it
// lays the panes out as the window does, with the window's fonts (the page scales it evenly), so
// it labels every grid line the window labels; and its header strip is as tall as its font, so
// the header leaves the waveform's "Effective Value" title alone.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/RecordingDC.h"
#include "tests/app/DemoWindowFixture.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#ifdef MARVOLET_DEMO_WAV
namespace {

bool Intersect(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class PictureCopyTest : public DemoWindowTest {
protected:
    // The texts a drawing wrote, each with how often.
    static std::map<std::string, int> Texts(const CRecordingDC& dc)
    {
        std::map<std::string, int> texts;
        for (const DCRecord& r : dc.Records())
            if (r.op == DCRecord::Op::Text)
                ++texts[r.text];
        return texts;
    }
    // The cell a recorded text took, measured with the font it was written in.
    RECT BoxOf(const DCRecord& r)
    {
        LOGFONTW lf = Obj().m_frames.m_memFont.lf;
        SetFaceName(lf, r.fontFace);
        lf.lfHeight = r.fontHeight;
        CFont font;
        font.CreateFontIndirect(&lf);
        CRecordingDC measure(platform::DCKind::Picture, 0);
        measure.SelectObject(&font);
        measure.SetTextAlign(r.align);
        return measure.GetTextBox(r.points[0].x, r.points[0].y, r.text);
    }
};

}  // namespace

TEST_F(PictureCopyTest, TheCopyLabelsWhatTheWindowLabels)
{
    RECT client;
    View()->GetClientRect(&client);
    ASSERT_GT(client.right, 0);
    const int windowDpi = View()->GetDC()->GetDeviceCaps(LOGPIXELSY);
    ASSERT_GT(windowDpi, 0);

    // The copy through the controller, then the window's own layout: the same panes drawn for
    // the client rectangle at the window's resolution.
    CRecordingDC copy(platform::DCKind::Picture, 0);
    const RECT drawn = Obj().DrawPicture(&copy);
    EXPECT_EQ(drawn.right, client.right);
    EXPECT_EQ(drawn.bottom, client.bottom);
    EXPECT_EQ(copy.GetDeviceCaps(LOGPIXELSY), windowDpi);
    EXPECT_EQ(Obj().m_nDrawTarget, 0);
    CRecordingDC window(platform::DCKind::Picture, 0);
    ASSERT_TRUE(window.SetReferenceResolution(windowDpi));
    Obj().m_frames.DrawNow(&window, View(), client, Obj().m_wfx, -1);

    const std::map<std::string, int> shown = Texts(window);
    const std::map<std::string, int> copied = Texts(copy);
    ASSERT_GE(shown.size(), 20u);  // both panes' axis labels, units, titles and headers
    for (const auto& [text, count] : shown) {
        const auto it = copied.find(text);
        EXPECT_TRUE(it != copied.end() && it->second >= count) << "\"" << text << "\" x" << count;
    }

}

TEST_F(PictureCopyTest, TheHeaderStripLeavesTheWaveformTitleAlone)
{
    CRecordingDC copy(platform::DCKind::Picture, 0);
    Obj().DrawPicture(&copy);
    const std::vector<DCRecord>& records = copy.Records();
    const auto title = std::find_if(records.begin(), records.end(), [](const DCRecord& r) {
        return r.op == DCRecord::Op::Text && r.text.find("Effective Value") != std::string::npos;
    });
    ASSERT_NE(title, records.end());
    const RECT box = BoxOf(*title);
    ASSERT_GT(box.bottom - box.top, 0);
    EXPECT_GE(box.top, 0);
    // Nothing drawn after the title covers it: no fill, and no text with its background.
    int later = 0;
    for (auto r = title + 1; r != records.end(); ++r) {
        if (r->op == DCRecord::Op::FillRect) {
            EXPECT_FALSE(Intersect(r->rect, box)) << r->ToString();
        } else if (r->op == DCRecord::Op::Text && r->bkMode == OPAQUE) {
            ++later;
            EXPECT_FALSE(Intersect(BoxOf(*r), box)) << r->ToString();
        }
    }
    EXPECT_GT(later, 0);  // the header strip's texts come after the panes
    // The strip is as tall as the header's font: its text ends where the panes begin.
    EXPECT_GE(Obj().m_frames.m_nCharHeight[1], 40);
}

#endif
