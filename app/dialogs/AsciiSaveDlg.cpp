/*
 * Builds and runs the spectrum CSV export dialog: a file-name field with a chooser button, two
 * frequency fields and two decimal-count fields. Each of the four number fields is a CStepEdit
 * whose arrows step the member bound to it. UpdateData moves values between the fields and the
 * members through the dde helpers. Member maps a field index 0..3 onto its int member, so the
 * arrows, the reading and the showing share one index. OK reads the fields, clamps and orders the
 * range, keeps the dialog open on an empty range and asks before overwriting an existing channel
 * file.
 */
#include "app/dialogs/AsciiSaveDlg.h"

#include "app/dialogs/DataExchange.h"
#include "app/dialogs/SettingsPage.h"
#include "audio/WaveWnd.h"
#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"
#include "ui/FileChoosers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CAsciiSaveDlg::CAsciiSaveDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromUtf8("ｽﾍﾟｸﾄﾙをASCIIﾌｧｲﾙに保存"));
    setProperty("templateId", 156);
    m_editFile = new QLineEdit;
    m_editFile->setObjectName("fileNameEdit");
    m_editFile->setMinimumWidth(300);
    m_buttonFile = new QPushButton(QString::fromUtf8("保存ﾌｧｲﾙ名の変更(&C)..."));
    m_buttonFile->setObjectName("fileNameButton");
    // Not auto-default, so Enter in a field reaches the default OK button instead of opening the
    // chooser.
    m_buttonFile->setAutoDefault(false);
    const char* names[4] = {"freqLow", "freqHigh", "freqDigits", "levelDigits"};
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new CStepEdit(QString::fromLatin1(names[i]));
        // The lambda carries the field index, so one slot serves all four arrows.
        connect(m_fields[i], &CStepEdit::Stepped, this, [this, i](int dir) { OnDeltaPos(i, dir); });
    }

    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);  // each caption above its fields
    auto* fileLabel = new QLabel(QString::fromUtf8("保存ﾌｧｲﾙ名(&N)"));
    fileLabel->setBuddy(m_editFile);
    auto* fileRow = new QVBoxLayout;
    fileRow->addWidget(m_editFile);
    fileRow->addWidget(m_buttonFile, 0, Qt::AlignRight);
    form->addRow(fileLabel, fileRow);
    auto* rangeLabel = new QLabel(QString::fromUtf8("周波数範囲(&F)"));
    rangeLabel->setBuddy(m_fields[0]);
    auto* range = new QHBoxLayout;
    range->addWidget(m_fields[0]);
    range->addWidget(new QLabel(QStringLiteral("Hz -")));
    range->addWidget(m_fields[1]);
    range->addWidget(new QLabel(QStringLiteral("Hz")));
    range->addStretch(1);
    form->addRow(rangeLabel, range);
    top->addLayout(form);
    auto* group = new QGroupBox(QString::fromUtf8("小数点以下の桁数"));
    auto* digits = new QFormLayout(group);
    auto* freqDigits = new QLabel(QString::fromUtf8("周波数(&R)"));
    freqDigits->setBuddy(m_fields[2]);
    digits->addRow(freqDigits, m_fields[2]);
    auto* levelDigits = new QLabel(QString::fromUtf8("強度(&I)"));
    levelDigits->setBuddy(m_fields[3]);
    digits->addRow(levelDigits, m_fields[3]);
    digits->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    top->addWidget(group);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancelButton");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAsciiSaveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAsciiSaveDlg::reject);
    connect(m_buttonFile, &QPushButton::clicked, this, [this] { OnChangeFileName(); });
}

CAsciiSaveDlg::~CAsciiSaveDlg() = default;

int* CAsciiSaveDlg::Member(int nField)
{
    int* members[4] = {&m_nFreqLow, &m_nFreqHigh, &m_nFreqDigits, &m_nLevelDigits};
    // An index outside 0..3 is clamped to the nearest field rather than read beyond the array.
    return members[std::clamp(nField, 0, 3)];
}

BOOL CAsciiSaveDlg::UpdateData(BOOL bSaveAndValidate)
{
    // Binding order: the file name, the high and the low frequency, the two decimal counts.
    const int order[4] = {1, 0, 2, 3};
    if (!bSaveAndValidate) {
        m_editFile->setText(QString::fromStdString(m_strFileName));
        for (int i : order)
            dde::ShowInt(m_fields[i]->Edit(), *Member(i));
        return TRUE;
    }
    m_strFileName = m_editFile->text().toStdString();
    // Frequencies are taken up to kMaxTypedFreq and decimals up to kMaxDigits; the first refused
    // field ends the loop, so the fields after it keep their old members.
    for (int i : order)
        if (!dde::ReadInt(this, m_fields[i]->Edit(), 0, i < 2 ? kMaxTypedFreq : kMaxDigits, *Member(i)))
            return FALSE;
    return TRUE;
}

void CAsciiSaveDlg::OnDeltaPos(int nField, int nDirection)
{
    // The fields are read first, so an arrow steps what is typed; a refused field cancels the
    // step.
    if (!UpdateData(TRUE))
        return;
    int& v = *Member(nField);
    // Arrows limit a frequency to half the sample rate, which is tighter than typing: at 44100 Hz
    // the high frequency stays at 22050 when stepped up, though 30000 can be typed.
    v = std::clamp(v + nDirection, 0, nField < 2 ? m_nSampleRate / 2 : kMaxDigits);
    UpdateData(FALSE);
}

void CAsciiSaveDlg::OnChangeFileName()
{
    // The typed text is the chooser's starting name; the result is shown again so that the next
    // read keeps it.
    m_strFileName = m_editFile->text().toStdString();
    SelectFile(m_strFileName, 2, 0);
    m_editFile->setText(QString::fromStdString(m_strFileName));
}

std::string CAsciiSaveDlg::ChannelFile(const std::string& strFileName, int nChannel)
{
    // Channel 0 gets the suffix _Ch1 and any other channel _Ch2, in place of the name's extension.
    return ReplaceExtension(RemoveExtension(strFileName) + (nChannel == 0 ? "_Ch1.CSV" : "_Ch2.CSV"), "csv");
}

int CAsciiSaveDlg::DoModal()
{
    // The fields show the members before the dialog opens.
    UpdateData(FALSE);
    setWindowModality(Qt::ApplicationModal);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAsciiSaveDlg::accept()
{
    if (!UpdateData(TRUE))
        return;
    const int half = m_nSampleRate / 2;
    // max(half, 0) keeps the upper bound at 0 or above when half the sample rate is negative, as
    // std::clamp needs lo <= hi.
    m_nFreqLow = std::clamp(m_nFreqLow, 0, std::max(half, 0));
    m_nFreqHigh = std::clamp(m_nFreqHigh, 0, std::max(half, 0));
    SortPair(m_nFreqLow, m_nFreqHigh);
    // An empty range returns before the fields are refreshed, so the dialog stays open with the
    // typed text. For example, at 44100 Hz a low of 30000 and a high of 25000 both clamp to 22050
    // and are equal.
    if (m_nFreqLow == m_nFreqHigh)
        return;
    // Shows the clamped, ordered range, which is what the export will use.
    UpdateData(FALSE);
    // The question concerns the files the export writes, not the typed name.
    bool exists = false;
    for (int ch = 0; ch < 2; ++ch)
        if (m_bChannel[ch] && CWaveWnd::FileExists(ChannelFile(m_strFileName, ch)))
            exists = true;
    // Answering no leaves the dialog open; a channel with m_bChannel off never raises the
    // question.
    if (exists && AfxMessageBox(41512, MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
        return;
    QDialog::accept();
}
