// The controller's services around output devices: the printer of the run and its query, page
// setup, the printing rectangle, the clipboard copies and the fonts per device.
#include "app/PageMargins.h"
#include "app/PrintInfo.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "common/MulDiv.h"
#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/ScreenSurface.h"
#include "platform/StringTable.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr UINT IDS_NO_PRINTER = 41510;
// The picture copy: 1600 x 800 logical units on 160 x 80 mm.
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 800;
constexpr int kPictureWidthMm = 160;
// The tallest scale font the font dialog may set (in pixels at 96 dpi).
constexpr int kMaxFontHeight = 37;

}  // namespace

QPrinter& CQuorvelObj::Printer()
{
    if (!m_printer) {
        m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        // The page rectangle is the whole paper; the program's own margins apply once.
        m_printer->setFullPage(true);
    }
    return *m_printer;
}

std::string CQuorvelObj::DefaultPdfPath() const
{
    const std::string name =
        WavePath().empty() ? std::string("Marvolet") : RemoveExtension(GetFileNamePart(WavePath()));
    return InDocuments((name + ".pdf").c_str());
}

BOOL CQuorvelObj::QueryPrinter()
{
    const platform::PrinterInfo info = platform::Dialogs().DefaultPrinter();
    if (!info.available) {
        AfxMessageBox(LoadString(IDS_NO_PRINTER), MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    QPrinter& printer = Printer();
    if (info.pdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(DefaultPdfPath()));
    } else if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromStdString(info.name));
    }
    return TRUE;
}

void CQuorvelObj::PageSetup()
{
    if (!QueryPrinter())
        return;
    RECT margins;
    MulDivRect(&margins, &m_rcMargin, 2540, 1440);
    RoundRectToTens(&margins);
    if (!platform::Dialogs().PageSetup(Printer(), margins))
        return;
    RoundRectToTens(&margins);
    MulDivRect(&m_rcMargin, &margins, 1440, 2540);
    SaveMargins();
}

void CQuorvelObj::GetPrintRect(const CDC* pDC, const RECT& rcPage, RECT* pOut) const
{
    if (!pDC || !pOut || !pDC->HasAttribDC())
        return;
    const int dpiX = pDC->GetDeviceCaps(LOGPIXELSX);
    const int dpiY = pDC->GetDeviceCaps(LOGPIXELSY);
    const int left = MulDiv(m_rcMargin.left, dpiX, 1440);
    const int right = MulDiv(m_rcMargin.right, dpiX, 1440);
    const int top = MulDiv(m_rcMargin.top, dpiY, 1440);
    const int bottom = MulDiv(m_rcMargin.bottom, dpiY, 1440);
    *pOut = RECT{rcPage.left + left, rcPage.top + top, rcPage.right - right, rcPage.bottom - bottom};
}

void CQuorvelObj::CopyBitmap()
{
    if (!m_pView)
        return;
    RECT rc;
    m_pView->GetClientRect(&rc);
    const int width = std::abs(rc.right - rc.left);
    const int height = std::abs(rc.bottom - rc.top);
    if (width == 0 || height == 0)
        return;
    std::unique_ptr<CDC> wndDC = m_pView->GetDC();
    CDC mem;
    CBitmap bitmap;
    if (!mem.CreateCompatibleDC(wndDC.get()) || !bitmap.CreateCompatibleBitmap(wndDC.get(), width, height))
        return;
    mem.SelectObject(&bitmap);
    {
        // The drawing thread may be drawing into the surface while a recording runs.
        platform::DrawLocker lock(m_frames.DrawLock());
        mem.BitBlt(0, 0, width, height, wndDC.get(), 0, 0, SRCCOPY);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && bitmap.GetImage())
        clipboard->setImage(*bitmap.GetImage());
    mem.DeleteDC();
}

void CQuorvelObj::CopyMetafile()
{
    // The picture: 1600 x 800 units on 160 x 80 mm, into which the window's layout is scaled
    // evenly (text keeps its shape) and centred.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kPictureWidth, kPictureHeight));
    generator.setViewBox(QRect(0, 0, kPictureWidth, kPictureHeight));
    generator.setResolution(int(std::lround(kPictureWidth * 25.4 / kPictureWidthMm)));
    QPainter painter;
    if (!painter.begin(&generator))
        return;
    const RECT rc = PictureRect();
    const double width = std::max(1, int(rc.right - rc.left));
    const double height = std::max(1, int(rc.bottom - rc.top));
    const double scale = std::min(kPictureWidth / width, kPictureHeight / height);
    painter.translate((kPictureWidth - width * scale) / 2.0, (kPictureHeight - height * scale) / 2.0);
    painter.scale(scale, scale);
    {
        CDC picture;
        if (!picture.CreatePictureDC(&painter))
            return;
        DrawPicture(&picture);
        picture.DeleteDC();
    }
    painter.end();
    const QByteArray svg = buffer.data();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!svg.isEmpty() && clipboard) {
        // Programs that cannot paste SVG take the same picture as an image.
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QSvgRenderer renderer(svg);
        {
            QPainter imagePainter(&image);
            renderer.render(&imagePainter);
        }
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/svg+xml"), svg);
        mime->setImageData(image);
        clipboard->setMimeData(mime);
    }
    Redraw();
}

RECT CQuorvelObj::PictureRect(bool* pFromView) const
{
    if (pFromView)
        *pFromView = false;
    if (m_pView) {
        RECT rc;
        m_pView->GetClientRect(&rc);
        if (rc.right - rc.left > 0 && rc.bottom - rc.top > 0) {
            if (pFromView)
                *pFromView = true;
            return rc;
        }
    }
    return RECT{0, 0, kPictureWidth, kPictureHeight};
}

RECT CQuorvelObj::DrawPicture(CDC* pPicture)
{
    bool fromView = false;
    const RECT rc = PictureRect(&fromView);
    if (!pPicture)
        return rc;
    // The window's resolution, so that the fonts are the window's; without a view, none.
    int dpi = 0;
    if (fromView) {
        const std::unique_ptr<CDC> window = m_pView->GetDC();
        dpi = window ? window->GetDeviceCaps(LOGPIXELSY) : 0;
    }
    pPicture->SetReferenceResolution(std::max(dpi, 0));
    m_rcPicture = rc;
    m_nDrawTarget = 1;
    DrawTo(pPicture);
    m_nDrawTarget = 0;
    return rc;
}

void CQuorvelObj::ChooseDisplayFont()
{
    FontRecord record = m_frames.m_memFont;
    LOGFONTW font = record.lf;
    COLORREF color = record.color;
    if (!platform::Dialogs().ChooseFont(font, color))
        return;
    m_bDrawn = 0;  // the next drawing sets the frames up again
    if (font.lfHeight < -kMaxFontHeight)
        font.lfHeight = -kMaxFontHeight;
    record.lf = font;
    record.color = color;
    // A monitoring or play kept drawing while the font dialog was open.
    m_frames.WaitDrawThread();
    m_frames.SetScaleFont(record);
    Redraw();
}

void CQuorvelObj::LoadFont(FontRecord* pFont, const char* section, int index)
{
    LoadFontRecord(*pFont, section, index);
}

void CQuorvelObj::SaveFont(const FontRecord& font, const char* section) { SaveFontRecord(font, section); }

void CQuorvelObj::ScaleFontForDC(LOGFONTW* pOut, const CDC* pDC, const LOGFONTW* pIn)
{
    ::ScaleFontForDC(pOut, pDC, pIn);
}

BOOL CQuorvelObj::DeviceRunning() const
{
    // Printing and copying are refused while the sound card records, monitors or plays.
    return m_wave.m_bRecording || m_wave.m_bMonitoring || m_wave.m_bPlaying || m_wave.m_bRepeatPlay;
}
