#include "app/dialogs/LumidorSheet.h"

#include "app/dialogs/ColorSetPage.h"
#include "app/dialogs/FFT3DPage.h"
#include "app/dialogs/FFTDetail.h"
#include "app/dialogs/FFTParam.h"
#include "app/dialogs/MeasTimePage.h"
#include "app/dialogs/RecPropertyPage.h"
#include "app/dialogs/TranFuncPage.h"
#include "app/dialogs/WaveDspPage.h"
#include "app/dialogs/WaveletPage.h"
#include "app/HelpKeyFilter.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CLumidorSheet::CLumidorSheet(UINT nCaption, QWidget* pParent, int nSelectPage) : QDialog(pParent)
{
    setWindowTitle(QString::fromStdString(LoadString(nCaption)));
    m_pages = {m_pFFTParam = new CFFTParam,      m_pFFTDetail = new CFFTDetail,
               m_pFFT3D = new CFFT3DSpecPage,    m_pWaveDsp = new CWaveDspPage,
               m_pTranFunc = new CTranFuncPage,  m_pWavelet = new CWaveletPage,
               m_pRec = new CRecPropertyPage,    m_pMeasTime = new CMeasTimePage,
               m_pColor = new CColorSetPage};
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("tabs");
    for (CSettingsPage* page : m_pages)
        m_tabs->addTab(page, page->Caption());
    // Every tab in view, without scroll arrows: the sheet is as wide as its tab row needs.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("ｷｬﾝｾﾙ"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLumidorSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLumidorSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    if (nSelectPage < 0 || nSelectPage >= kTabs || !m_tabs->isTabEnabled(nSelectPage))
        nSelectPage = 0;
    m_tabs->setCurrentIndex(nSelectPage);
    m_nActiveIndex = nSelectPage;
    ShowPageTopic();
    connect(m_tabs, &QTabWidget::currentChanged, this, &CLumidorSheet::OnCurrentChanged);
    // The page keys reach the sheet from whatever widget has the focus.
    qApp->installEventFilter(this);
}

CLumidorSheet::~CLumidorSheet() { qApp->removeEventFilter(this); }

void CLumidorSheet::ShowPageTopic()
{
    // F1 on the tab row or the buttons, outside every page, gives the page in view.
    if (QWidget* page = m_tabs->currentWidget())
        setProperty(CHelpKeyFilter::kTemplateIdProperty, page->property(CHelpKeyFilter::kTemplateIdProperty));
}

int CLumidorSheet::PageKeyStep(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_PageDown: return 1;
        case Qt::Key_PageUp: return -1;
        default: return 0;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Tab))
        return -1;
    return 0;
}

bool CLumidorSheet::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp turn the page (round the row), whatever
    // widget of the sheet has the focus; no field, list or combo box sees them, so none of them
    // changes a value. The event is taken where it first arrives: at the sheet's window, or at
    // a widget of the sheet when it is sent there straight.
    const QEvent::Type type = pEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QDialog::eventFilter(pWatched, pEvent);
    const bool mine = pWatched == static_cast<QObject*>(windowHandle()) ||
                      (pWatched->isWidgetType() && static_cast<QWidget*>(pWatched)->window() == this);
    if (!mine)
        return QDialog::eventFilter(pWatched, pEvent);
    const int step = PageKeyStep(*static_cast<QKeyEvent*>(pEvent));
    if (step == 0)
        return QDialog::eventFilter(pWatched, pEvent);
    if (type == QEvent::KeyPress && !QApplication::activePopupWidget()) {
        const int n = m_tabs->count();
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + n) % n);
    }
    pEvent->accept();
    return true;
}

int CLumidorSheet::GetActiveIndex() const { return m_tabs->currentIndex(); }

void CLumidorSheet::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (m_nCurrent < 0)
        Activate(m_tabs->currentIndex());
}

void CLumidorSheet::Activate(int nIndex)
{
    m_nCurrent = nIndex;
    CSettingsPage* page = Page(nIndex);
    if (!page->m_bInitialised) {
        page->m_bInitialised = TRUE;
        page->OnInitDialog();
    }
    page->OnSetActive();
}

void CLumidorSheet::OnCurrentChanged(int nIndex)
{
    if (m_bSwitching || m_nCurrent < 0 || nIndex == m_nCurrent)
        return;
    CSettingsPage* old = Page(m_nCurrent);
    // The page being left stays in view while it is checked, so that a refusal's message stands
    // over the field it names rather than over a page not yet filled in.
    m_bSwitching = TRUE;
    m_tabs->setCurrentIndex(m_nCurrent);
    m_bSwitching = FALSE;
    if (!old->OnKillActive()) {
        // The refused page stays with its field focused.
        if (QWidget* field = old->RefusedField()) {
            field->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->selectAll();
        }
        return;
    }
    // The new page is filled in before it is shown.
    Activate(nIndex);
    m_bSwitching = TRUE;
    m_tabs->setCurrentIndex(nIndex);
    m_bSwitching = FALSE;
    ShowPageTopic();
}

void CLumidorSheet::accept()
{
    if (m_nCurrent >= 0 && !Page(m_nCurrent)->OnKillActive()) {
        if (QWidget* field = Page(m_nCurrent)->RefusedField())
            field->setFocus();
        return;
    }
    QDialog::accept();
}

void CLumidorSheet::done(int r)
{
    m_nActiveIndex = GetActiveIndex();
    QDialog::done(r);
}
