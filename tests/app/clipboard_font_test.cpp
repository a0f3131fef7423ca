// The clipboard copies (the view's pixels; the 160 x 80 mm picture with its raster form) and the
// fonts per device: the scaling rule on real device contexts, text cells that grow with the
// printer's resolution, and the font dialog for the scale font with its profile section.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RecordingDC.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/ScriptedSeams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture on the scripted-seams base. Its tests use m_dir for printer output files and m_dialogs
// to script the font dialog; both come from that base.
class ClipboardFontTest : public testsupport::ScriptedSeamsTest {
protected:

    // A shown view of the given size with two colour halves and a black line.
    static std::unique_ptr<CQuorvelView> MakeView(int width, int height)
    {
        auto view = std::make_unique<CQuorvelView>();
        // The view is resized and shown before drawing. The bitmap test then expects a clipboard
        // image of exactly this width and height.
        view->resize(width, height);
        view->show();
        auto dc = view->GetDC();
        dc->FillSolidRect(0, 0, width / 2, height, RGB(200, 30, 30));
        // The right half starts at width / 2 and spans width - width / 2, so an odd width such as
        // 301 still fills every column (150 + 151).
        dc->FillSolidRect(width / 2, 0, width - width / 2, height, RGB(20, 40, 180));
        // The black line sits at a third of the height, e.g. y 50 in a 150-pixel view, away from
        // the colour boundary.
        dc->MoveTo(0, height / 3);
        dc->LineTo(width, height / 3);
        return view;
    }

    // The width and height attributes of the SVG's root element.
    static std::pair<QString, QString> SvgSize(const QByteArray& svg)
    {
        QXmlStreamReader xml(svg);
        // Steps only through start elements and returns at the first one named svg, so nested
        // elements are never read.
        while (xml.readNextStartElement()) {
            if (xml.name() == QStringLiteral("svg"))
                return {xml.attributes().value("width").toString(), xml.attributes().value("height").toString()};
        }
        // A document without an svg element yields a pair of empty strings.
        return {};
    }
};

}  // namespace

// The clipboard is cleared first so a stale image cannot pass. The surface is copied under its
// draw lock, and both sides are compared as RGB32.
TEST_F(ClipboardFontTest, TheBitmapCopyIsTheSurfacePixelForPixel)
{
    auto view = MakeView(300, 150);
    QGuiApplication::clipboard()->clear();
    view->m_obj.CopyBitmap();
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QImage surface;
    {
        platform::DrawLocker lock(view->Surface()->DrawLock());
        surface = view->Surface()->Image().copy();
    }
    ASSERT_EQ(copied.size(), QSize(300, 150));
    EXPECT_TRUE(copied == surface);
}

// For 400 x 200 the scale is min(4, 4) = 4, so x0 and y0 are 0 and the panes fill the page. For
// 250 x 300 the scale is min(6.4, 2.67); that gives a width of about 667, x0 467 and y0 0, so only
// this size leaves white margins left and right.
TEST_F(ClipboardFontTest, ThePictureCopyIs160By80MillimetresForAnyViewSize)
{
    for (const QSize size : {QSize(400, 200), QSize(250, 300)}) {
        SCOPED_TRACE(size.width());
        auto view = MakeView(size.width(), size.height());
        QGuiApplication::clipboard()->clear();
        view->m_obj.CopyMetafile();
        // After the copy the draw target is expected to be back at 0.
        EXPECT_EQ(view->m_obj.m_nDrawTarget, 0);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        ASSERT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
        ASSERT_TRUE(mime->hasImage());
        const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
        const auto [w, h] = SvgSize(svg);
        EXPECT_EQ(w.toStdString(), "160mm");
        EXPECT_EQ(h.toStdString(), "80mm");

        QSvgRenderer renderer(svg);
        ASSERT_TRUE(renderer.isValid());
        QImage rendered(160, 80, QImage::Format_RGB32);
        rendered.fill(Qt::white);
        {
            QPainter painter(&rendered);
            renderer.render(&painter);
        }
        // The raster form is ten times the 160 x 80 rendering, 1600 x 800, so on the rendered SVG
        // the offsets become x0 / 10 and y0 / 10.
        const QImage raster = qvariant_cast<QImage>(mime->imageData());
        EXPECT_EQ(raster.size(), QSize(1600, 800));
        // The panes as the view lays them out, scaled evenly to the page and centred: drawn
        // from edge to edge one way, white beyond them the other way.
        const double scale = std::min(1600.0 / size.width(), 800.0 / size.height());
        const int x0 = int(std::lround((1600 - size.width() * scale) / 2));
        const int y0 = int(std::lround((800 - size.height() * scale) / 2));
        const QRgb white = qRgb(255, 255, 255);
        // ORing in 0xFF000000 forces the alpha to opaque, so only the colour decides whether a
        // pixel counts as white.
        EXPECT_NE(raster.pixel(x0 + 3, y0 + 3) | 0xFF000000u, white);
        EXPECT_NE(raster.pixel(1600 - x0 - 4, 800 - y0 - 4) | 0xFF000000u, white);
        // max(1, ...) keeps the sample one pixel in from the edge when x0 or y0 is 0, as in the
        // 400 x 200 case.
        EXPECT_NE(rendered.pixel(std::max(1, x0 / 10 + 1), std::max(1, y0 / 10 + 1)) | 0xFF000000u, white);
        // The margins are checked for white only when they are wider than ten pixels; of the two
        // sizes, that is just 250 x 300 with x0 467.
        if (x0 > 10) {
            EXPECT_EQ(raster.pixel(x0 - 5, 400) | 0xFF000000u, white);
            EXPECT_EQ(raster.pixel(1600 - x0 + 4, 400) | 0xFF000000u, white);
        }
    }
}

// Expected heights per device: at 96 dpi -13 stays -13, and a positive 13 also comes back as -13.
// At 600 dpi it becomes -81 (13 x 600 / 96 = 81.25). A plain picture gives 26, a 192-dpi picture
// -26, and a device of 0 dpi 13. The bold weight passes through in every row.
TEST_F(ClipboardFontTest, FontsAreScaledForEachDevice)
{
    auto view = std::make_unique<CQuorvelView>();
    auto window = view->GetDC();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("fonts.pdf"));
    printer.setResolution(600);
    QPainter painter(&printer);
    CDC printerDC;
    ASSERT_TRUE(printerDC.CreatePrinterDC(&painter, &printer));
    CPictureDC picture;
    ASSERT_TRUE(picture.Create());
    CPictureDC forWindow;  // a picture that stands for a 192-dpi drawing
    ASSERT_TRUE(forWindow.Create());
    // With a reference resolution of 192, this picture's expected height doubles to -26, and its
    // sign differs from the plain picture's 26.
    ASSERT_TRUE(forWindow.SetReferenceResolution(192));
    // A window-kind recording context created with 0, the row for a device that reports no
    // resolution.
    CRecordingDC noDpi(platform::DCKind::Window, 0);

    const struct {
        const char* name;
        const CDC* dc;
        int in, out;
    } rows[] = {
        {"window 96 dpi", window.get(), -13, -13}, {"window, cell height", window.get(), 13, -13},
        {"printer 600 dpi", &printerDC, -13, -81}, {"picture", &picture, -13, 26},
        {"picture at 192 dpi", &forWindow, -13, -26},
        {"device of 0 dpi", &noDpi, -13, 13},
    };
    for (const auto& row : rows) {
        LOGFONTW in, out;
        in.lfHeight = row.in;
        in.lfWeight = FW_BOLD;
        CQuorvelObj::ScaleFontForDC(&out, row.dc, &in);
        EXPECT_EQ(out.lfHeight, row.out) << row.name;
        EXPECT_EQ(out.lfWeight, FW_BOLD) << row.name;
    }
    // The painter is ended only after the loop, because printerDC was created on it and the
    // printer row still uses it.
    painter.end();
}

// The design height -13 is scaled for each printer and realised as a font. At 300 dpi the cell
// must exceed 30 pixels (13 x 300 / 96 is about 41). At 600 dpi, halving the cell must land within
// one pixel of the 300-dpi cell, which leaves room for rounding at each resolution.
TEST_F(ClipboardFontTest, TextCellsGrowWithThePrintersResolution)
{
    int cell[2] = {0, 0};
    const int dpis[2] = {300, 600};
    for (int i = 0; i < 2; ++i) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("cells%1.pdf").arg(i)));
        printer.setResolution(dpis[i]);
        QPainter painter(&printer);
        CDC dc;
        ASSERT_TRUE(dc.CreatePrinterDC(&painter, &printer));
        LOGFONTW design, scaled;
        design.lfHeight = -13;
        CQuorvelObj::ScaleFontForDC(&scaled, &dc, &design);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&scaled));
        dc.SelectObject(&font);
        TEXTMETRIC tm;
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        cell[i] = tm.tmHeight;
        painter.end();
    }
    ASSERT_GT(cell[0], 30);
    EXPECT_LE(std::abs(cell[1] / 2.0 - cell[0]), 1.0) << cell[0] << " " << cell[1];
}

// The choices -20 and -37 are stored as chosen, while -48 is expected to come back as -37, so the
// stored height does not go below -37. The profile is read only after the view's block closes.
TEST_F(ClipboardFontTest, TheFontDialogSetsTheScaleFontAndItsColour)
{
    const COLORREF colour = RGB(10, 200, 30);
    {
        auto view = std::make_unique<CQuorvelView>();
        CQuorvelObj& obj = view->m_obj;
        ASSERT_TRUE(obj.IsStarted());
        const struct {
            int chosen, stored;
        } rows[] = {{-20, -20}, {-37, -37}, {-48, -37}};
        for (const auto& row : rows) {
            // m_bDrawn and the run mode are set before each choice, so the test can see the chosen
            // font reset the run mode to 0.
            obj.m_bDrawn = 1;
            obj.m_frames.m_nRunMode = 1;
            LOGFONTW f = obj.m_frames.m_memFont.lf;
            f.lfHeight = row.chosen;
            // Each answer is queued for the next font dialog, and its colour is expected to become
            // the scale font's colour.
            m_dialogs.AnswerFont(f, colour);
            obj.ChooseDisplayFont();
            EXPECT_EQ(obj.m_frames.m_memFont.lf.lfHeight, row.stored) << row.chosen;
            EXPECT_EQ(obj.m_frames.m_memFont.color, colour);
            // The next pass lays the frames out again and falls back to run mode 0.
            EXPECT_EQ(obj.m_frames.m_nRunMode, 0);
        }
        // Cancel (no answer) changes nothing.
        obj.m_bDrawn = 1;
        // With no answer queued, the scripted dialog cancels. This still counts as the fourth
        // request: three answered plus this one.
        obj.ChooseDisplayFont();
        EXPECT_EQ(m_dialogs.fontRequests, 4);
        EXPECT_EQ(obj.m_frames.m_memFont.lf.lfHeight, -37);
        EXPECT_EQ(obj.m_frames.m_memFont.color, colour);
        // Cancelling leaves m_bDrawn at 1, whereas the answered rows reset the run mode.
        EXPECT_EQ(obj.m_bDrawn, 1);
    }
    // The MemFont section is expected to hold the last stored height, -37, and the colour under
    // FontColor2, read back as an int and cast to COLORREF.
    EXPECT_EQ(GetProfileInt("MemFont", "Height", 0), -37);
    EXPECT_EQ(COLORREF(GetProfileInt("MemFont", "FontColor2", 0)), colour);
}
