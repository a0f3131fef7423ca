// Printing to the PDF file printer through the scripted dialogs: one page, white margin bands of
// the right width around the panes, the same page from the preview, the page setup's margins
// and their profile form, the printer query answering "none", and the print keys of the main
// window.
#include "app/MainFrm.h"
#include "app/PageMargins.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/ScriptedSeams.h"
#include "res/Strings.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <poppler-qt6.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Printers in these tests are set to this resolution, and every twips-to-device-pixel conversion
// here uses it: 567 twips give MulDiv(567, 600, 1440) = 236 pixels.
constexpr int kPrinterDpi = 600;
// Poppler renders page 1 at this resolution, so one raster pixel spans ten printer pixels (scale
// 0.1).
constexpr int kRasterDpi = 60;

// A pixel counts as white only if all three channels are at least 250, so near-white output still
// reads as paper.
bool IsWhite(QRgb c) { return qRed(c) >= 250 && qGreen(c) >= 250 && qBlue(c) >= 250; }

class PrintTest : public testsupport::ScriptedSeamsTest {
protected:
    // The base set-up may fail fatally; returning then keeps the string table and folder steps
    // from running on a broken fixture.
    void SetUp() override
    {
        ScriptedSeamsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The string table must be registered before any command runs, since the message-box texts
        // compared below come from it.
        res::RegisterStrings();
        m_docs = m_dir.filePath("docs").toStdString();
        QDir().mkpath(QString::fromStdString(m_docs));
    }

    // A view of 400 x 200 pixels, printing into the test's documents
    // folder at 600 dpi.
    std::unique_ptr<CQuorvelView> MakeView()
    {
        // Each test builds its own view, so margins and the documents folder start fresh unless
        // the profile carries them over.
        auto view = std::make_unique<CQuorvelView>();
        view->resize(400, 200);
        view->show();
        RECT rc;
        view->GetClientRect(&rc);
        // Checks that the resize took effect before anything is printed, since the print layout
        // follows the client rectangle.
        EXPECT_EQ(rc.right, 400);
        view->m_obj.m_strDocumentsDir = m_docs;
        view->m_obj.Printer().setResolution(kPrinterDpi);
        return view;
    }

    std::string Pdf(const char* name) const { return m_docs + "/" + name; }

    // Page 1 at 60 dpi; pages := the page count (0 when the file does not open).
    static QImage Rasterise(const std::string& path, int* pages)
    {
        *pages = 0;
        // A file that is missing, unreadable or locked yields a null image and a count of 0, which
        // the callers' page-count checks catch.
        auto doc = Poppler::Document::load(QString::fromStdString(path));
        if (!doc || doc->isLocked())
            return {};
        *pages = doc->numPages();
        auto page = doc->page(0);
        return page ? page->renderToImage(kRasterDpi, kRasterDpi) : QImage();
    }

    // The page shows white bands of the margins (in twips) on all four sides and the panes
    // right inside them.
    static void ExpectMargins(const QImage& img, QPrinter& printer, int marginTwips)
    {
        // For the default 567 twips, inset is 236 and near is 23.6, so columns 0 to 22 must be
        // white. Column 23 straddles the edge and is skipped, and ink may start from column 23
        // (firstInk - 1).
        ASSERT_FALSE(img.isNull());
        const QRect paper = printer.pageLayout().fullRectPixels(kPrinterDpi);
        const double scale = double(kRasterDpi) / kPrinterDpi;
        const int inset = MulDiv(marginTwips, kPrinterDpi, 1440);
        const double near = inset * scale;                         // left and top edges
        const double farX = (paper.width() - inset) * scale;       // right edge
        const double farY = (paper.height() - inset) * scale;      // bottom edge
        const int lastWhite = int(std::floor(near)) - 1;
        const int firstInk = int(std::floor(near)) + 1;
        const int midX = img.width() / 2, midY = img.height() / 2;
        // Each band is checked from all four sides at once, sampling every 7th pixel along it.
        for (int i = 0; i <= lastWhite; ++i) {
            for (int y = 0; y < img.height(); y += 7) {
                ASSERT_TRUE(IsWhite(img.pixel(i, y))) << "left band x " << i << " y " << y;
                ASSERT_TRUE(IsWhite(img.pixel(img.width() - 1 - i, y))) << "right band x " << i;
            }
            for (int x = 0; x < img.width(); x += 7) {
                ASSERT_TRUE(IsWhite(img.pixel(x, i))) << "top band y " << i << " x " << x;
                ASSERT_TRUE(IsWhite(img.pixel(x, img.height() - 1 - i))) << "bottom band y " << i;
            }
        }
        // Past the far inset edge, only the middle row and column are checked.
        for (int x = int(std::ceil(farX)); x < img.width(); ++x)
            EXPECT_TRUE(IsWhite(img.pixel(x, midY))) << "right of the edge, x " << x;
        for (int y = int(std::ceil(farY)); y < img.height(); ++y)
            EXPECT_TRUE(IsWhite(img.pixel(midX, y))) << "below the edge, y " << y;
        // The panes fill the printable rectangle: the drawing's bounding box starts and ends
        // within a tenth of the page of each inset edge.
        int left = img.width(), top = img.height(), right = -1, bottom = -1;
        // A full scan for the bounding box of non-white pixels, which the slack bounds below
        // compare against the inset edges.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!IsWhite(img.pixel(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        // Ten percent of the image on each axis is the room allowed between the drawing and the
        // inset edge.
        const double slackX = img.width() * 0.1, slackY = img.height() * 0.1;
        EXPECT_GE(left, firstInk - 1);
        EXPECT_LE(left, near + slackX);
        EXPECT_GE(top, firstInk - 1);
        EXPECT_LE(top, near + slackY);
        EXPECT_LE(right, farX);
        EXPECT_GE(right, farX - slackX);
        EXPECT_LE(bottom, farY);
        EXPECT_GE(bottom, farY - slackY);
    }

    std::string m_docs;
};

}  // namespace

// The same view prints twice. The page setup in the second row changes m_rcMargin, so the margins
// carry over into that row's print and preview.
TEST_F(PrintTest, PrintsOnePageWithTheMarginsOnceAtThePrintersResolution)
{
    auto view = MakeView();
    CQuorvelObj& obj = view->m_obj;
    // The 10 mm band is 23.6 pixels at 60 dpi; after a page setup of 20 mm it is 47.2.
    const struct {
        int marginHundredthsMm;  // 0: no page setup
        int lastWhite;
    } rows[] = {{0, 22}, {2000, 46}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.marginHundredthsMm);
        // Zero skips the page setup, so the first row prints with the margins the object started
        // with.
        if (row.marginHundredthsMm) {
            const int m = row.marginHundredthsMm;
            m_dialogs.AnswerPageSetup(RECT{m, m, m, m});
            obj.PageSetup();
        }
        const int twips = obj.m_rcMargin.left;
        // Recomputes lastWhite from the margin the object actually holds, so the table row and the
        // twips conversion must agree.
        EXPECT_EQ(int(std::floor(MulDiv(twips, kPrinterDpi, 1440) * 0.1)) - 1, row.lastWhite);

        m_dialogs.AnswerPrint(true);
        view->OnFilePrint();
        // Once the job ends, no print info is left on the object.
        EXPECT_EQ(obj.m_pPrintInfo, nullptr);
        int pages = 0;
        const QImage printed = Rasterise(Pdf("Marvolet.pdf"), &pages);
        EXPECT_EQ(pages, 1);
        ExpectMargins(printed, obj.Printer(), twips);
        // The last white column is also checked at mid height, because the band loop samples rows
        // only every 7 pixels.
        ASSERT_TRUE(IsWhite(printed.pixel(row.lastWhite, printed.height() / 2)));

        // The preview draws the same page.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(Pdf("Marvolet.pdf"))));
        // The preview writes to the same file name. Removing the file first ensures the image
        // below comes from the preview and not from the earlier print.
        view->OnFilePrintPreview();
        const QImage previewed = Rasterise(Pdf("Marvolet.pdf"), &pages);
        EXPECT_EQ(pages, 1);
        // The preview must match the print pixel for pixel at 60 dpi.
        EXPECT_TRUE(previewed == printed);
    }
    // One print and one preview per row, and no message box along the way.
    EXPECT_EQ(m_dialogs.printRequests, 2);
    EXPECT_EQ(m_dialogs.previewRequests, 2);
    EXPECT_TRUE(m_boxes.Log().empty());

    // With a file open the PDF takes its name.
    obj.m_wave.m_strFile = "/somewhere/take 1.wav";
    m_dialogs.AnswerPrint(true);
    view->OnFilePrint();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Pdf("take 1.pdf"))));
}

TEST_F(PrintTest, WithoutAPrinterNothingIsShownOrWritten)
{
    // The scripted printer query reports that no printer is installed.
    m_dialogs.printer = platform::PrinterInfo{false, false, ""};
    auto view = MakeView();
    m_dialogs.AnswerPrint(true);
    // These answers are queued but never taken: the zero request counts below show that no dialog
    // was opened.
    m_dialogs.AnswerPageSetup(RECT{2000, 2000, 2000, 2000});
    view->OnFilePrint();
    view->OnFilePrintPreview();
    view->m_obj.PageSetup();

    // One message box for each of the three commands.
    ASSERT_EQ(m_boxes.Log().size(), 3u);
    for (const auto& shown : m_boxes.Log()) {
        EXPECT_EQ(shown.text, "プリンターは見つかりませんでした。\n印刷はできません。");
        EXPECT_EQ(shown.icon, MB_ICONINFORMATION);
    }
    EXPECT_EQ(m_dialogs.printRequests, 0);
    EXPECT_EQ(m_dialogs.previewRequests, 0);
    EXPECT_EQ(m_dialogs.pageSetupRequests, 0);
    // The margin keeps its 567 twips (10 mm), because the page setup never ran.
    EXPECT_EQ(view->m_obj.m_rcMargin.left, 567);
    EXPECT_TRUE(QDir(QString::fromStdString(m_docs)).isEmpty());
}

TEST_F(PrintTest, ACancelledPrintOrAnUnwritableFileLeavesNoPage)
{
    auto view = MakeView();
    // Cancelling the print dialog writes no file and shows no message.
    m_dialogs.AnswerPrint(false);
    view->OnFilePrint();
    EXPECT_TRUE(QDir(QString::fromStdString(m_docs)).isEmpty());
    EXPECT_TRUE(m_boxes.Log().empty());

    // A documents folder that does not exist: a message, no crash.
    view->m_obj.m_strDocumentsDir = m_docs + "/missing";
    m_dialogs.AnswerPrint(true);
    view->OnFilePrint();
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    // The error message names the file that could not be written.
    EXPECT_NE(m_boxes.Log()[0].text.find("missing/Marvolet.pdf"), std::string::npos);
    EXPECT_EQ(view->m_obj.m_pPrintInfo, nullptr);
}

TEST_F(PrintTest, MarginsRoundToTenthsOfAMillimetreAndLiveInTheProfile)
{
    const struct {
        int in, out;
    } tens[] = {{1004, 1000}, {1005, 1010}, {-15, -20}, {-14, -10}, {1000, 1000}, {0, 0}};
    for (const auto& t : tens) {
        RECT rc{t.in, t.in, t.in, t.in};
        RoundRectToTens(&rc);
        EXPECT_EQ(rc.left, t.out) << t.in;
        EXPECT_EQ(rc.bottom, t.out) << t.in;
    }
    RECT twips{567, 567, 1230, 697};
    RECT mm;
    // Twips to hundredths of a millimetre: 567 × 2540 / 1440 = 1000.1 gives 1000, and 697 gives
    // 1229.4, so 1229.
    MulDivRect(&mm, &twips, 2540, 1440);
    EXPECT_EQ(mm.left, 1000);
    EXPECT_EQ(mm.bottom, 1229);

    {
        auto view = MakeView();
        CQuorvelObj& obj = view->m_obj;
        // The answer of 1234 is rounded to 1230, then stored as 697 twips (1230 × 1440 / 2540 =
        // 697.3), which is the value all four profile keys get.
        m_dialogs.AnswerPageSetup(RECT{1234, 1234, 1234, 1234});
        obj.PageSetup();
        ASSERT_EQ(m_dialogs.pageSetupShown.size(), 1u);
        const RECT shown = m_dialogs.pageSetupShown[0];
        // The dialog opens with the margins held before the answer, 567 twips, shown as 1000.
        EXPECT_EQ(shown.left, 1000);
        EXPECT_EQ(shown.top, 1000);
        EXPECT_EQ(shown.right, 1000);
        EXPECT_EQ(shown.bottom, 1000);
        for (const char* key : {"top", "bottom", "left", "right"})
            EXPECT_EQ(GetProfileInt("Margin", key, 0), 697) << key;
    }
    // A fresh view reads the saved 697 twips back from the profile.
    auto view = MakeView();
    CQuorvelObj& obj = view->m_obj;
    EXPECT_EQ(obj.m_rcMargin.top, 697);
    // A mark in the profile that a save would overwrite.
    WriteProfileInt("Margin", "left", 123);
    m_dialogs.CancelPageSetup();
    obj.PageSetup();
    ASSERT_EQ(m_dialogs.pageSetupShown.size(), 2u);
    // The dialog shows 1230, not the raw 1229, because the converted margins are rounded to tens
    // before display.
    EXPECT_EQ(m_dialogs.pageSetupShown[1].left, 1230);
    EXPECT_EQ(m_dialogs.pageSetupShown[1].bottom, 1230);
    // Cancel changed nothing.
    EXPECT_EQ(obj.m_rcMargin.left, 697);
    EXPECT_EQ(obj.m_rcMargin.bottom, 697);
    // The profile keeps its mark, so a cancelled setup saves nothing.
    EXPECT_EQ(GetProfileInt("Margin", "left", 0), 123);

    // Back to 1 cm: 236 device pixels on each side at 600 dpi.
    m_dialogs.AnswerPageSetup(RECT{1000, 1000, 1000, 1000});
    obj.PageSetup();
    // 1000 hundredths of a millimetre come back as 567 twips.
    EXPECT_EQ(obj.m_rcMargin.right, 567);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Pdf("rect.pdf")));
    printer.setResolution(kPrinterDpi);
    QPainter painter(&printer);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&painter, &printer));
    RECT out{};
    // GetPrintRect insets the given page by the margins converted at the DC's resolution.
    obj.GetPrintRect(&dc, RECT{0, 0, 4960, 7016}, &out);
    EXPECT_EQ(out.left, 236);
    EXPECT_EQ(out.top, 236);
    EXPECT_EQ(out.right, 4960 - 236);
    EXPECT_EQ(out.bottom, 7016 - 236);
    // A DC without attribute context leaves the rectangle as it was.
    CPictureDC picture;
    ASSERT_TRUE(picture.Create());
    RECT kept{1, 2, 3, 4};
    obj.GetPrintRect(&picture, RECT{0, 0, 100, 100}, &kept);
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.bottom, 4);
    // Ends the painter that the printer DC drew on.
    painter.end();
}

TEST_F(PrintTest, TheMainWindowsKeysPrintAndCopyThePicture)
{
    CMainFrame frame;
    frame.show();
    frame.activateWindow();
    // Key clicks reach the window's shortcuts only after it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.GetActiveView()->m_obj.m_strDocumentsDir = m_docs;
    m_dialogs.AnswerPrint(false);
    // Ctrl+P reaches the print command. The answer is a cancel, so only the request count changes.
    QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(m_dialogs.printRequests, 1);

    // Clearing the clipboard first makes sure the data checked below was put there by Ctrl+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&frame, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
}
