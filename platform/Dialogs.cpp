/*
 * Puts the common dialogs behind the IDialogs seam. QtDialogs builds each dialog as a modal Qt
 * dialog over the active window and converts between the COLORREF, LOGFONTW and RECT records and
 * Qt's types. ScriptedDialogs shows nothing: it logs each request and pops a queued answer.
 * Dialogs() hands callers whichever implementation g_dialogs points at, and SetDialogs swaps it,
 * so production code never names the class it uses.
 */
#include "platform/Dialogs.h"

#include "platform/EventLoop.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// The fallback: g_dialogs starts here, and SetDialogs(nullptr) points back to it, so g_dialogs is
// never null.
QtDialogs g_qtDialogs;
IDialogs* g_dialogs = &g_qtDialogs;

// Builds the colour from the three channels only, so it is opaque.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// A name filter as Qt wants it: the description as shown, then the patterns in brackets, which
// the dialog hides (HideNameFilterDetails). "*.*" means every file, names without a dot too.
QString NameFilter(const std::pair<std::string, std::string>& f)
{
    // The pattern is passed through unchanged except for the every-file case. For example, ("All
    // files", "*.*") becomes "All files (*)", and ("Wave", "*.wav") becomes "Wave (*.wav)".
    QString pattern = QString::fromStdString(f.second);
    if (pattern == "*.*")
        pattern = "*";
    return QString::fromStdString(f.first) + " (" + pattern + ")";
}

}  // namespace

FileDialogResult QtDialogs::ChooseFile(const FileDialogRequest& r)
{
    // The default result has ok false, which callers treat as a cancel.
    if (QuitRequested())
        return {};  // the program is ending on a signal: nobody is asked
    QFileDialog dlg(QApplication::activeWindow(), QString::fromStdString(r.title), QString::fromStdString(r.folder));
    dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The overwrite question appears only when the request asks for it.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList filters;
    for (const auto& f : r.filters)
        filters << NameFilter(f);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // An index outside the list leaves the dialog's own filter choice.
        if (r.filterIndex >= 0 && r.filterIndex < filters.size())
            dlg.selectNameFilter(filters[r.filterIndex]);
    }
    if (!r.defaultExtension.empty())
        dlg.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    if (!r.fileName.empty())
        dlg.selectFile(QString::fromStdString(r.fileName));
    FileDialogResult result;
    // Cancel, or an accept with nothing selected, returns ok false with an empty path.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return result;
    result.ok = true;
    result.path = dlg.selectedFiles().first().toStdString();
    // indexOf gives -1 when the chosen filter is not in the list (for instance, when no filters
    // were given), so the result is clamped to 0.
    result.filterIndex = std::max<int>(0, int(filters.indexOf(dlg.selectedNameFilter())));
    return result;
}

BOOL QtDialogs::ChooseColor(COLORREF& color, std::array<COLORREF, 16>& custom)
{
    // Qt keeps its custom colours per application. The caller's colours are loaded before the
    // dialog and read back only on accept, so a cancel leaves custom untouched.
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom[i]));
    QColorDialog dlg(ToQColor(color), QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return FALSE;
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        custom[i] = FromQColor(QColorDialog::customColor(i));
    color = FromQColor(dlg.selectedColor());
    return TRUE;
}

// Qt's font dialog has no colour field: it is shown inside a dialog of our own with a text
// colour button beside it. Cancel keeps both the font and the colour.
BOOL QtDialogs::ChooseFont(LOGFONTW& font, COLORREF& color)
{
    QFont f = MakeQFont(font);
    // A zero height gets a starting size of 13 pixels.
    if (font.lfHeight == 0)
        f.setPixelSize(13);
    QDialog box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8("フォント"));
    // The font widget is created on the heap with box as parent and is freed with it. NoButtons
    // and Qt::Widget embed it without its own OK and Cancel, which box supplies.
    auto* fonts = new QFontDialog(f, &box);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    QColor chosen = ToQColor(color);
    auto* colorButton = new QPushButton(QString::fromUtf8("色(&C)..."), &box);
    auto* swatch = new QLabel(&box);
    swatch->setFixedSize(40, 20);
    // Captures swatch and chosen by reference. Both outlive the lambda because box.exec() returns
    // before this function does.
    auto showSwatch = [&] {
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                                  .arg(chosen.name()));
    };
    showSwatch();
    // A cancelled colour dialog keeps the earlier colour and swatch.
    QObject::connect(colorButton, &QPushButton::clicked, &box, [&] {
        QColorDialog dlg(chosen, &box);
        if (dlg.exec() == QDialog::Accepted) {
            chosen = dlg.selectedColor();
            showSwatch();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QString::fromUtf8("文字色:"), &box));
    colorRow->addWidget(swatch);
    colorRow->addWidget(colorButton);
    colorRow->addStretch(1);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    if (box.exec() != QDialog::Accepted)
        return FALSE;
    QFont c = fonts->currentFont();
    int px = c.pixelSize();
    // A font sized in points reports no pixel size, so the size is converted at 96 dpi. For
    // example, 12 pt gives lround(12 × 96 / 72) = 16 pixels.
    if (px <= 0)
        px = int(std::lround(c.pointSizeF() * 96.0 / 72.0));
    // A negative height is the character height in pixels. The max keeps it at least 1, so the
    // result is never 0.
    font.lfHeight = -std::max(px, 1);
    font.lfWeight = int(c.weight());
    font.lfItalic = c.italic() ? 1 : 0;
    font.lfUnderline = c.underline() ? 1 : 0;
    font.lfStrikeOut = c.strikeOut() ? 1 : 0;
    SetFaceName(font, c.family().toStdString());
    // The colour is written only on OK.
    color = FromQColor(chosen);
    return TRUE;
}

BOOL QtDialogs::Print(QPrinter& printer)
{
    QPrintDialog dlg(&printer, QApplication::activeWindow());
    // Selection, page ranges and current page are switched off, and the print range is reset to
    // all pages, which is the only choice left.
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The PDF file printer prints to a file; a real printer does not offer it.
    dlg.setOption(QAbstractPrintDialog::PrintToFile, printer.outputFormat() == QPrinter::PdfFormat);
    printer.setPrintRange(QPrinter::AllPages);
    return dlg.exec() == QDialog::Accepted ? TRUE : FALSE;
}

void QtDialogs::PrintPreview(QPrinter& printer, const PaintPages& paint)
{
    QPrintPreviewDialog dlg(&printer, QApplication::activeWindow());
    // paintRequested may fire each time the preview redraws. paint is captured by reference and
    // lives until exec returns.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&paint](QPrinter* p) { paint(*p); });
    dlg.exec();
}

BOOL QtDialogs::PageSetup(QPrinter& printer, RECT& m)
{
    // The margins arrive in hundredths of a millimetre. For example, 2500 becomes 25.0 mm.
    printer.setPageMargins(QMarginsF(m.left / 100.0, m.top / 100.0, m.right / 100.0, m.bottom / 100.0),
                           QPageLayout::Millimeter);
    QPageSetupDialog dlg(&printer, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return FALSE;
    QMarginsF mm = printer.pageLayout().margins(QPageLayout::Millimeter);
    // The margins are rounded back. For example, 24.996 mm becomes lround(2499.6) = 2500.
    m.left = int(std::lround(mm.left() * 100.0));
    m.top = int(std::lround(mm.top() * 100.0));
    m.right = int(std::lround(mm.right() * 100.0));
    m.bottom = int(std::lround(mm.bottom() * 100.0));
    return TRUE;
}

PrinterInfo QtDialogs::DefaultPrinter()
{
    // The system default printer is tried first, then the first available printer, then the PDF
    // file printer.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty())
            info = all.first();
    }
    if (info.isNull())
        return {true, true, "PDF"};  // the PDF file printer stands in for a missing printer
    // The fields are available, not the PDF file printer, and the printer's name.
    return {true, false, info.printerName().toStdString()};
}

// ---- scripted

FileDialogResult ScriptedDialogs::ChooseFile(const FileDialogRequest& request)
{
    // The request is logged before the queue is checked, so cancelled calls are logged too.
    fileRequests.push_back(request);
    if (m_files.empty())
        return {};
    FileDialogResult r = m_files.front();
    m_files.pop_front();
    return r;
}

BOOL ScriptedDialogs::ChooseColor(COLORREF& color, std::array<COLORREF, 16>& custom)
{
    ++colorRequests;
    customShown.push_back(custom);
    if (m_colors.empty())
        return FALSE;
    ColorAnswer a = m_colors.front();
    m_colors.pop_front();
    if (a.setsCustom)
        custom = a.custom;
    // On a cancel answer, color keeps its value.
    if (a.ok)
        color = a.color;
    return a.ok ? TRUE : FALSE;
}

BOOL ScriptedDialogs::ChooseFont(LOGFONTW& font, COLORREF& color)
{
    ++fontRequests;
    if (m_fonts.empty())
        return FALSE;
    FontAnswer a = m_fonts.front();
    m_fonts.pop_front();
    // Both font and colour are replaced only by an OK answer.
    if (a.ok) {
        font = a.font;
        color = a.color;
    }
    return a.ok ? TRUE : FALSE;
}

BOOL ScriptedDialogs::Print(QPrinter& /*printer*/)
{
    ++printRequests;
    if (m_prints.empty())
        return FALSE;
    bool ok = m_prints.front();
    m_prints.pop_front();
    return ok ? TRUE : FALSE;
}

void ScriptedDialogs::PrintPreview(QPrinter& printer, const PaintPages& paint)
{
    ++previewRequests;
    // paint runs once, synchronously, on the printer passed in.
    paint(printer);
}

BOOL ScriptedDialogs::PageSetup(QPrinter& /*printer*/, RECT& margins)
{
    ++pageSetupRequests;
    // The margins are logged as they were passed in, before any answer changes them.
    pageSetupShown.push_back(margins);
    if (m_pages.empty())
        return FALSE;
    PageAnswer a = m_pages.front();
    m_pages.pop_front();
    if (a.ok)
        margins = a.margins;
    return a.ok ? TRUE : FALSE;
}

IDialogs& Dialogs()
{
    // The pointer is never null, because SetDialogs maps null to the Qt implementation.
    return *g_dialogs;
}

IDialogs* SetDialogs(IDialogs* dialogs)
{
    // The previous pointer is returned so the caller can restore it later.
    return std::exchange(g_dialogs, dialogs ? dialogs : &g_qtDialogs);
}

}  // namespace platform
