/*
 * Builds the device dialog with one list for playback and one for recording. The caller appends
 * rows with AddPlayDevice and AddRecDevice, each row storing a name and a device number in
 * parallel vectors, and may set both selections before DoModal. DoModal fills the lists through
 * OnInitDialog on every run, so rows must be added before it. On OK, each list's selected row is
 * turned back into a device number.
 */
#include "app/dialogs/SelectSoundCardDlg.h"

#include "platform/core/MessageBoxTypes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QListWidget* DeviceList(const char* name)
{
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumWidth(320);
    return list;
}

// Fills a list with the names and selects the row holding nSel (none when no row does).
void FillList(QListWidget* pList, const std::vector<std::string>& names, const std::vector<int>& devices, int nSel)
{
    pList->clear();
    for (const std::string& name : names)
        pList->addItem(QString::fromStdString(name));
    // Any current row is cleared first, so a stored number that no row holds leaves the list
    // unselected instead of on a leftover row.
    pList->setCurrentRow(-1);
    pList->clearSelection();
    // Example: devices {0, 2, 3} with nSel 2 give row 1, while nSel 1 gives no row.
    for (std::size_t i = 0; i < devices.size() && i < names.size(); ++i)
        if (devices[i] == nSel) {
            pList->setCurrentRow(int(i));
            break;
        }
}

// The device number of the list's selected row, -1 when no row is selected.
int SelectedDevice(const QListWidget* pList, const std::vector<int>& devices)
{
    const QList<QListWidgetItem*> items = pList->selectedItems();
    if (items.isEmpty())
        return -1;
    const int row = pList->row(items.front());
    // Example: row 2 of devices {0, 2, 3} gives device 3.
    return row >= 0 && row < int(devices.size()) ? devices[std::size_t(row)] : -1;
}

}  // namespace

CSelectSoundCardDlg::CSelectSoundCardDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromUtf8("サウンドデバイスの選択"));
    setModal(true);

    m_listPlay = DeviceList("playList");
    m_listRec = DeviceList("recList");
    m_buttonOK = new QPushButton(QStringLiteral("OK"));
    m_buttonOK->setObjectName("okButton");
    // OK is the default button and Cancel is not auto-default, so Enter in either list presses OK.
    m_buttonOK->setDefault(true);
    m_buttonCancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"));
    m_buttonCancel->setObjectName("cancelButton");
    m_buttonCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("再生用のデバイスを選択してください")));
    layout->addWidget(m_listPlay);
    layout->addWidget(new QLabel(QString::fromUtf8("録音用デバイスを選択してください")));
    layout->addWidget(m_listRec);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonOK);
    buttons->addWidget(m_buttonCancel);
    layout->addLayout(buttons);

    connect(m_buttonOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { reject(); });
}

CSelectSoundCardDlg::~CSelectSoundCardDlg() = default;

void CSelectSoundCardDlg::AddPlayDevice(int nDevice, const std::string& strName)
{
    m_strPlayName.push_back(strName);
    m_nPlayDevice.push_back(nDevice);
    // The count comes from the name vector, which grows in step with the device vector.
    m_nPlayCount = int(m_strPlayName.size());
}

void CSelectSoundCardDlg::AddRecDevice(int nDevice, const std::string& strName)
{
    m_strRecName.push_back(strName);
    m_nRecDevice.push_back(nDevice);
    m_nRecCount = int(m_strRecName.size());
}

BOOL CSelectSoundCardDlg::OnInitDialog()
{
    FillList(m_listPlay, m_strPlayName, m_nPlayDevice, m_nPlaySel);
    FillList(m_listRec, m_strRecName, m_nRecDevice, m_nRecSel);
    return TRUE;
}

int CSelectSoundCardDlg::DoModal()
{
    OnInitDialog();
    setWindowModality(Qt::ApplicationModal);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSelectSoundCardDlg::accept()
{
    // Both lists are read on every OK, so a list with no selection writes -1 over the number
    // stored before the run.
    m_nPlaySel = SelectedDevice(m_listPlay, m_nPlayDevice);
    m_nRecSel = SelectedDevice(m_listRec, m_nRecDevice);
    QDialog::accept();
}
