// The view's print job for print and preview: it checks for a printer, asks the print dialog,
// and prints one page through the controller, which draws inside the margins.
#include "app/PrintInfo.h"
#include "app/QuorvelView.h"
#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

void CQuorvelView::OnDraw(CDC* pDC) { m_obj.DrawTo(pDC); }

BOOL CQuorvelView::OnPreparePrinting(CPrintInfo* pInfo)
{
    if (!m_obj.QueryPrinter())
        return FALSE;
    return DoPreparePrinting(pInfo);
}

BOOL CQuorvelView::DoPreparePrinting(CPrintInfo* pInfo)
{
    // A preview asks no questions; a print asks the print dialog.
    if (pInfo->m_bPreview)
        return TRUE;
    return platform::Dialogs().Print(m_obj.Printer());
}

void CQuorvelView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    m_obj.SetPrintInfo(pInfo);
    OnDraw(pDC);
}

BOOL CQuorvelView::PrintPage(QPrinter& printer, CPrintInfo* pInfo)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        std::string text = "印刷を開始できませんでした。";
        if (printer.outputFormat() == QPrinter::PdfFormat)
            text += "\n" + printer.outputFileName().toStdString();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CDC dc;
    dc.CreatePrinterDC(&painter, &printer);
    // Full-page mode: device pixel (0, 0) is the corner of the paper.
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    pInfo->m_rectDraw = RECT{0, 0, paper.width(), paper.height()};
    pInfo->m_nCurPage = 1;
    OnPrint(&dc, pInfo);
    m_obj.SetPrintInfo(nullptr);
    dc.DeleteDC();
    if (!painter.end()) {
        AfxMessageBox("印刷できませんでした。", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CQuorvelView::OnFilePrint()
{
    CPrintInfo info;
    if (!OnPreparePrinting(&info))
        return;
    PrintPage(m_obj.Printer(), &info);
}

void CQuorvelView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    platform::Dialogs().PrintPreview(m_obj.Printer(), [this, &info](QPrinter& printer) {
        PrintPage(printer, &info);
    });
}
