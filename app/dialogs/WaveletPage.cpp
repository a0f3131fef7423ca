/*
 * The wavelet display's settings page. Its fields are bound to the WaveletSettings members, and a
 * combo holds the 17 wavelet names in the bank's order, so a combo index is a value of Wavelet.
 * The auto-scale box switches the controls: the fixed-limit group is enabled only when auto-scale
 * is off, and the common-scale box only when it is on. The combo's index reaches Wavelet when the
 * user picks an item and again when the page is left. SaveSettings puts each pair in order before
 * storing the group.
 */
#include "app/dialogs/WaveletPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <utility>

namespace {

// In the order of the wavelet bank.
const char* const kWaveletNames[17] = {
    "Battle Lemarie", "Burt Adelson",  "Coiflet2",     "Coiflet4",        "Coiflet6",    "Daubechies4",
    "Daubechies6",    "Daubechies8",   "Daubechies10", "Daubechies12",    "Daubechies20", "Haar",
    "Pseudocieflet44", "Spline22",     "Spline24",     "Spline33",        "Spline37"};

}  // namespace

CWaveletPage::CWaveletPage() : CSettingsPage(143, "Wavelet 表示")
{
    m_comboWavelet = new QComboBox;
    m_comboWavelet->setObjectName("wavelet");
    AddRow({PageLabel("ウェーブレット(&W)"), m_comboWavelet});
    CStepEdit* start = IntField("startLevel", &StartLevel, 1, 15);
    CStepEdit* end = IntField("endLevel", &EndLevel, 1, 15);
    AddRow({PageLabel("レベルの表示範囲"), start, PageLabel("～"), end});
    QCheckBox* autoScale = Check("縦軸をオートスケールで表示する(&A)", "autoScale", &bAutoWaveletScaleFlg);
    QCheckBox* common = Check("縦軸のｽｹｰﾙを共通にする(&C)", "commonScale", &CommonScaleFlg);
    AddRow({autoScale});
    AddRow({common});
    m_commonScale = common;
    QLabel* group = PageLabel("縦軸固定");
    AddRow({group});
    CStepEdit* totalMin = RealField("totalMin", &dTotalMin, -100.0, 100.0);
    CStepEdit* totalMax = RealField("totalMax", &dTotalMax, -100.0, 100.0);
    CStepEdit* waveletMin = RealField("waveletMin", &dWaveletMin, -1000.0, 1000.0);
    CStepEdit* waveletMax = RealField("waveletMax", &dWaveletMax, -1000.0, 1000.0);
    QLabel* totalLabel = PageLabel("Original Wave");
    QLabel* totalDash = PageLabel("～");
    QLabel* waveletLabel = PageLabel("Wavelet");
    QLabel* waveletDash = PageLabel("～");
    AddRow({totalLabel, totalMin, totalDash, totalMax});
    AddRow({waveletLabel, waveletMin, waveletDash, waveletMax});
    m_fixedGroup = {group, totalLabel, totalMin, totalDash, totalMax, waveletLabel, waveletMin, waveletDash, waveletMax};
    AddRadios(Radios({"折れ線ｸﾞﾗﾌ(&C)", "棒ｸﾞﾗﾌ(&B)"}, "graphMethod", &GraphMethod), "ｽﾍﾟｸﾄﾙの表示方法");
    DefaultButton("defaultButton", [this] { OnDefault(); });

    // The level spins clamp to 1..15, the same range as the level fields.
    auto stepInt = [](int& v, int d) { v = std::clamp(v + d, 1, 15); };
    OnSpin(start, [this, stepInt](int d) { stepInt(StartLevel, d); });
    OnSpin(end, [this, stepInt](int d) { stepInt(EndLevel, d); });
    // The limit spins clamp to a symmetric range: for example, dTotalMin at 99.5 stepped by +1
    // becomes 100.
    auto stepReal = [](double& v, int d, double limit) { v = std::clamp(v + d, -limit, limit); };
    OnSpin(totalMin, [this, stepReal](int d) { stepReal(dTotalMin, d, 100.0); });
    OnSpin(totalMax, [this, stepReal](int d) { stepReal(dTotalMax, d, 100.0); });
    OnSpin(waveletMin, [this, stepReal](int d) { stepReal(dWaveletMin, d, 1000.0); });
    OnSpin(waveletMax, [this, stepReal](int d) { stepReal(dWaveletMax, d, 1000.0); });
    // The checkbox state is read into the member before the scale controls follow it.
    OnClick(autoScale, [this] {
        if (UpdateData(TRUE))
            UpdateScaleControls(bAutoWaveletScaleFlg);
    });
    // activated fires only on the user's choice, so the setCurrentIndex calls in OnInitDialog and
    // OnDefault do not set Wavelet through this connection.
    connect(m_comboWavelet, &QComboBox::activated, this, [this](int index) { Wavelet = index; });
}

void CWaveletPage::LoadSettings(const SettingData& d)
{
    GroupOf<WaveletSettings>(*this) = d;
}

void CWaveletPage::SaveSettings(SettingData& d)
{
    // Example: a start level of 9 and an end level of 3 are stored as 3..9.
    if (StartLevel > EndLevel)
        std::swap(StartLevel, EndLevel);
    if (dTotalMax < dTotalMin)
        std::swap(dTotalMax, dTotalMin);
    if (dWaveletMax < dWaveletMin)
        std::swap(dWaveletMax, dWaveletMin);
    GroupOf<WaveletSettings>(d) = *this;
    // The controls are refreshed only once the page is initialised, so the swapped values show on
    // the page.
    if (m_bInitialised)
        UpdateData(FALSE);
}

BOOL CWaveletPage::OnInitDialog()
{
    UpdateData(FALSE);
    // The combo is filled here, in the bank order of kWaveletNames. The current index is then set
    // from Wavelet.
    for (const char* name : kWaveletNames)
        m_comboWavelet->addItem(QString::fromLatin1(name));
    m_comboWavelet->setCurrentIndex(Wavelet);
    UpdateScaleControls(bAutoWaveletScaleFlg);
    return TRUE;
}

BOOL CWaveletPage::OnKillActive()
{
    // The returned result is that of the control read. The combo index is taken as well, so
    // Wavelet is current even if no activated signal came.
    const BOOL ok = UpdateData(TRUE);
    if (m_comboWavelet->currentIndex() >= 0)
        Wavelet = m_comboWavelet->currentIndex();
    return ok;
}

void CWaveletPage::UpdateScaleControls(BOOL bAuto)
{
    for (QWidget* w : m_fixedGroup)
        w->setEnabled(!bAuto);
    // Common scaling is enabled only while auto-scale is on.
    m_commonScale->setEnabled(bAuto != 0);
}

void CWaveletPage::OnDefault()
{
    // The whole group goes back to its default-constructed values, and the combo shows the first
    // wavelet. The controls are then refreshed and the scale rows re-enabled to match.
    GroupOf<WaveletSettings>(*this) = WaveletSettings{};
    m_comboWavelet->setCurrentIndex(0);
    UpdateData(FALSE);
    UpdateScaleControls(bAutoWaveletScaleFlg);
}
