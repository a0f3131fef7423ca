/*
 * Builds the FFT detail page, which is itself an FFTDetailSettings whose members its check boxes,
 * fields and radios edit. Each set of dependent controls is kept in a list. UpdateEnableStates
 * switches those lists from the members after every click that UpdateData(TRUE) accepts. The two
 * drop-down lists are not bound to members: ShowLists shows WinFunc and Zero as list indices, and
 * OnKillActive reads them back when the page is left.
 */
#include "app/dialogs/FFTDetail.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

namespace {

// Items are added in order, so item i stands for member value i, as ShowLists and OnKillActive use
// it.
QComboBox* List(const char* name, std::initializer_list<const char*> items)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    return combo;
}

void SetEnabled(const QList<QWidget*>& widgets, bool bEnable)
{
    for (QWidget* w : widgets)
        w->setEnabled(bEnable);
}

}  // namespace

CFFTDetail::CFFTDetail() : CSettingsPage(148, "FFT 詳細")
{
    nAverage = -1;  // no radio chosen until the settings are loaded
    AddRow({PageLabel("ﾋﾟｰｸﾎｰﾙﾄﾞ")});
    QCheckBox* hold = Check("ﾋﾟｰｸﾎｰﾙﾄﾞする(&D)", "holdFlag", &bHoldFlag);
    QCheckBox* holdAll = Check("全時間ﾋﾟｰｸﾎｰﾙﾄﾞする(&A)", "holdAllFlag", &bHoldAllFlag);
    CStepEdit* holdTime = IntField("holdTime", &nHoldTime, 1, 100);
    QLabel* holdLabel = PageLabel("ﾎｰﾙﾄﾞする時間(&T)");
    QLabel* holdUnit = PageLabel("sec");
    AddRow({hold, holdAll});
    AddRow({holdLabel, holdTime, holdUnit});
    m_holdAll = holdAll;
    m_holdTime = {holdLabel, holdTime, holdUnit};

    AddRow({PageLabel("平均化ｽﾍﾟｸﾄﾙ")});
    QCheckBox* ave = Check("平均化ｽﾍﾟｸﾄﾙを表示する(&S)", "holdFlag2", &bHoldFlag2);
    QCheckBox* aveAll = Check("全時間平均化する(&R)", "holdAllFlag2", &bHoldAllFlag2);
    CStepEdit* aveTime = IntField("holdTime2", &nHoldTime2, 1, 100);
    QLabel* aveLabel = PageLabel("平均化する時間(&G)");
    QLabel* aveUnit = PageLabel("sec");
    AddRow({ave, aveAll});
    AddRow({aveLabel, aveTime, aveUnit});
    m_aveAll = aveAll;
    m_aveTime = {aveLabel, aveTime, aveUnit};

    m_comboWinFunc = List("winFunc", {"Hanning", "Hamming", "Blackman", "Triangle", "Rectangle"});
    m_comboZero = List("zero", {"1", "2", "4"});
    AddRow({PageLabel("窓関数(&W)"), m_comboWinFunc});
    AddRow({PageLabel("ｾﾞﾛ補間(&Z)"), m_comboZero, PageLabel("倍")});

    AddRow({PageLabel("ピーク検出")});
    QCheckBox* peak = Check("ピーク検出を行う(&P)", "peakPick", &PeakPick);
    CStepEdit* level = FloatField("peakLevel", &PeakLevel, 0.1, 100.0);
    CStepEdit* count = IntField("noOfPeak", &NoOfPeak, 1, 50);
    QLabel* countLabel = PageLabel("検出する本数(&N)");
    AddRow({peak});
    AddRow({PageLabel("ﾋﾟｰｸ検出閾値"), level, PageLabel("dB")});
    AddRow({countLabel, count});
    m_peakCount = {countLabel, count};

    QButtonGroup* average = Radios({"&OFF", "&Exponential", "&Linear"}, "average", &nAverage);
    AddRadios(average, "移動平均");
    CStepEdit* aveCount = IntField("noOfAve", &nNoOfAve, 1, 10000);
    QLabel* aveCountLabel = PageLabel("平均化の本数(&E)");
    AddRow({aveCountLabel, aveCount});
    m_aveCount = {aveCountLabel, aveCount};

    QCheckBox* harmonic = Check("ﾊｰﾓﾆｯｸｶｰｿﾙ(&H)", "harmonicCursor", &HarmonicCursor);
    CStepEdit* harmonicTime = IntField("harmonicTime", &HarmonicTime, 2, 100);
    AddRow({harmonic, harmonicTime});
    m_harmonic = {harmonicTime};
    DefaultButton("defaultButton", [this] { OnDefault(); });

    auto stepInt = [](int& v, int d, int lo, int hi) { v = std::clamp(v + d, lo, hi); };
    OnSpin(holdTime, [this, stepInt](int d) { stepInt(nHoldTime, d, 1, 100); });
    OnSpin(aveTime, [this, stepInt](int d) { stepInt(nHoldTime2, d, 1, 100); });
    // The threshold moves by 1 dB per arrow within 0.1..100: 0.5 up gives 1.5, and 0.5 down gives
    // 0.1.
    OnSpin(level, [this](int d) { PeakLevel = std::clamp(PeakLevel + float(d), 0.1f, 100.0f); });
    OnSpin(count, [this, stepInt](int d) { stepInt(NoOfPeak, d, 1, 50); });
    OnSpin(aveCount, [this, stepInt](int d) { stepInt(nNoOfAve, d, 1, 100); });
    OnSpin(harmonicTime, [this, stepInt](int d) { stepInt(HarmonicTime, d, 2, 100); });

    // The members are read first so the enable rules see the clicked state. If a field is refused,
    // the enable states stay as they were.
    auto rules = [this] {
        if (UpdateData(TRUE))
            UpdateEnableStates();
    };
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(hold), static_cast<QAbstractButton*>(holdAll),
                               static_cast<QAbstractButton*>(ave), static_cast<QAbstractButton*>(aveAll),
                               static_cast<QAbstractButton*>(peak), static_cast<QAbstractButton*>(harmonic)})
        OnClick(b, rules);
    OnClick(average, rules);
}

void CFFTDetail::LoadSettings(const SettingData& d)
{
    GroupOf<FFTDetailSettings>(*this) = d;
}

void CFFTDetail::SaveSettings(SettingData& d)
{
    GroupOf<FFTDetailSettings>(d) = *this;
}

void CFFTDetail::ShowLists()
{
    m_comboWinFunc->setCurrentIndex(WinFunc);
    m_comboZero->setCurrentIndex(Zero);
}

BOOL CFFTDetail::OnInitDialog()
{
    // Members are shown first, then the lists, then the enable states computed from those members.
    UpdateData(FALSE);
    ShowLists();
    UpdateEnableStates();
    return TRUE;
}

BOOL CFFTDetail::OnKillActive()
{
    // Index -1 means no item is current; the member then keeps its value rather than becoming -1.
    if (m_comboZero->currentIndex() >= 0)
        Zero = m_comboZero->currentIndex();
    if (m_comboWinFunc->currentIndex() >= 0)
        WinFunc = m_comboWinFunc->currentIndex();
    // Returns UpdateData's result, which is FALSE when a field is refused. The list values are
    // stored before this, whatever the fields hold.
    return UpdateData(TRUE);
}

void CFFTDetail::UpdateEnableStates()
{
    m_holdAll->setEnabled(bHoldFlag != 0);
    // The hold time applies only when holding is on and not over all time: hold on with all-time
    // on disables it.
    SetEnabled(m_holdTime, bHoldFlag && !bHoldAllFlag);
    m_aveAll->setEnabled(bHoldFlag2 != 0);
    SetEnabled(m_aveTime, bHoldFlag2 && !bHoldAllFlag2);
    SetEnabled(m_peakCount, PeakPick != 0);
    // nAverage 0 (OFF) disables the count. Exponential, Linear and the unloaded -1 all enable it.
    SetEnabled(m_aveCount, nAverage != 0);
    SetEnabled(m_harmonic, HarmonicCursor != 0);
}

void CFFTDetail::OnDefault()
{
    // WinFunc and Zero are shown through ShowLists, and the enable states follow the reset flags.
    GroupOf<FFTDetailSettings>(*this) = FFTDetailSettings{};
    UpdateData(FALSE);
    ShowLists();
    UpdateEnableStates();
}
