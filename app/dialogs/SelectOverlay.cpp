/*
 * Lists the overlay slots in use for channel 1 so the user can pick one. Unused slots are skipped,
 * so m_slots keeps the slot behind each row. DoModal fills the list through OnInitDialog before
 * showing it. OK is enabled only while a row is selected, and accept turns the selected row into
 * its slot in m_nSel.
 */
#include "app/dialogs/SelectOverlay.h"

#include "platform/core/MessageBoxTypes.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CSelectOverlaySpec::CSelectOverlaySpec(const OverlaySpectrum* pOverlays, QWidget* pParent)
    : QDialog(pParent), m_pOverlays(pOverlays)
{
    setWindowTitle(QString::fromUtf8("重ねがきｽﾍﾟｸﾄﾙの選択"));
    setProperty("templateId", 6);
    m_list = new QListWidget;
    m_list->setObjectName("overlayList");
    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName("okButton");
    auto* cancel = buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancelButton");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectOverlaySpec::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelectOverlaySpec::reject);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { m_ok->setEnabled(SelectedRow() >= 0); });
    // A double click goes through the overridden accept, so it records the slot exactly as OK
    // does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

CSelectOverlaySpec::~CSelectOverlaySpec() = default;

int CSelectOverlaySpec::SelectedRow() const
{
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    return chosen.isEmpty() ? -1 : m_list->row(chosen.front());
}

BOOL CSelectOverlaySpec::OnInitDialog()
{
    m_list->clear();
    m_slots.clear();
    // Example: with slots 0 and 2 in use, rows 0 and 1 map to slots 0 and 2. A null array leaves
    // the list empty.
    for (int i = 0; m_pOverlays && i < FRAME_OVERLAYS; ++i)
        if (m_pOverlays[i].bInUse[0]) {
            m_list->addItem(QString::fromStdString(m_pOverlays[i].name));
            m_slots.push_back(i);
        }
    m_ok->setEnabled(SelectedRow() >= 0);
    return TRUE;
}

int CSelectOverlaySpec::DoModal()
{
    OnInitDialog();
    setWindowModality(Qt::ApplicationModal);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSelectOverlaySpec::accept()
{
    const int row = SelectedRow();
    // With no row selected, the dialog stays open and m_nSel keeps its value.
    if (row < 0 || row >= int(m_slots.size()))
        return;  // OK waits for a line
    m_nSel = m_slots[size_t(row)];
    QDialog::accept();
}
