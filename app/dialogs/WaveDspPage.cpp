/*
 * The waveform display's settings page: rows bound to the WaveDspSettings members, plus a
 * capture-time label looked up from the FFT-size index that pBufferFlag points at. While the fit
 * box is checked, the horizontal range is set to that capture time in seconds and the range row is
 * disabled; the auto-scale box disables the vertical row in the same way. LoadSettings and
 * SaveSettings move the group and WaveRange2 between the page and SettingData. OnInitDialog and
 * OnSetActive refresh the capture time, so an index changed on another page shows each time this
 * page is shown.
 */
#include "app/dialogs/WaveDspPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <algorithm>

namespace {

// One entry per FFT-size index: the text for the label and the time in ms that the fit divides by
// 1000.
struct CaptureTime {
    const char* text;
    double ms;
};
// The page's own table (the controller's times for indexes 7 and 8 are 1486 and 2972 ms).
const CaptureTime kCaptureTimes[9] = {{"11 msec", 11},     {"23 msec", 23},   {"46 msec", 46},
                                      {"93 msec", 93},     {"185 msec", 185}, {"372 msec", 372},
                                      {"743 msec", 743},   {"1480 msec", 1480}, {"2970 msec", 2970}};

}  // namespace

CWaveDspPage::CWaveDspPage() : CSettingsPage(138, "WAVE表示")
{
    AddRow({PageLabel("横軸時間")});
    m_labelCaptureTime = PageLabel("", "captureTime");
    AddRow({PageLabel("取込み時間"), m_labelCaptureTime});
    QCheckBox* fit = Check("取込み時間に合わせる(&T)", "fit", &WaveFitFlg);
    AddRow({fit});
    CStepEdit* range = RealField("waveRange", &WaveRange2, 0.01, 10.0);
    QLabel* rangeLabel = PageLabel("横軸表示範囲(10～取込み時間)(&H)");
    QLabel* rangeUnit = PageLabel("sec");
    AddRow({rangeLabel, range, rangeUnit});
    m_rangeControls = {rangeLabel, range, rangeUnit};
    AddRadios(Radios({"測定開始からの時間", "絶対時間"}, "absTime", &AbsTimeFlg), "時間目盛り");

    AddRow({PageLabel("縦軸表示")});
    QCheckBox* autoScale = Check("ｵｰﾄｽｹｰﾙ(&A)", "autoScale", &WaveAutoScaleFlg);
    AddRow({autoScale});
    CStepEdit* vMin = IntField("wave16Min", &Wave16Min, -100, 100);
    CStepEdit* vMax = IntField("wave16Max", &Wave16Max, -32768, 32768);
    QLabel* vLabel = PageLabel("WAVE縦軸表示範囲");
    QLabel* vDash = PageLabel("-");
    AddRow({vLabel, vMin, vDash, vMax});
    m_verticalControls = {vLabel, vMin, vDash, vMax};
    DefaultButton("defaultButton", [this] { OnDefault(); });

    // Each spin moves the value by the step d and clamps it to a fixed range.
    OnSpin(range, [this](int d) { WaveRange2 = std::clamp(WaveRange2 + d, 0.01, 10.0); });
    OnSpin(vMin, [this](int d) { Wave16Min = std::clamp(Wave16Min + d, -100, 100); });
    OnSpin(vMax, [this](int d) { Wave16Max = std::clamp(Wave16Max + d, -100, 100); });
    OnClick(fit, [this] { OnFit(); });
    OnClick(autoScale, [this] { OnAutoScale(); });
}

void CWaveDspPage::LoadSettings(const SettingData& d)
{
    // The pointer is kept, not the index, so later UpdateCaptureTime calls see the index as it is
    // then; WaveRange2 is copied apart from the group assignment in both directions.
    pBufferFlag = d.pBufferFlag;
    GroupOf<WaveDspSettings>(*this) = d;
    WaveRange2 = d.WaveRange2;
}

void CWaveDspPage::SaveSettings(SettingData& d)
{
    GroupOf<WaveDspSettings>(d) = *this;
    d.WaveRange2 = WaveRange2;
}

BOOL CWaveDspPage::OnInitDialog()
{
    // UpdateCaptureTime fills the controls only for a valid index, so the UpdateData(FALSE) that
    // follows fills them in every case.
    UpdateCaptureTime();
    UpdateData(FALSE);
    OnFit();
    OnAutoScale();
    return TRUE;
}

BOOL CWaveDspPage::OnSetActive()
{
    UpdateCaptureTime();
    return TRUE;
}

void CWaveDspPage::UpdateCaptureTime()
{
    // A null pointer or an index outside 0..8 leaves the label and m_dCaptureTime as they were.
    // Example: index 3 gives "93 msec", 93 ms, and with fit on WaveRange2 = 0.093 s.
    const int index = pBufferFlag ? *pBufferFlag : -1;
    if (index < 0 || index > 8)
        return;
    m_labelCaptureTime->setText(QString::fromLatin1(kCaptureTimes[index].text));
    m_dCaptureTime = kCaptureTimes[index].ms;
    if (WaveFitFlg)
        WaveRange2 = m_dCaptureTime / 1000.0;
    UpdateData(FALSE);
}

void CWaveDspPage::OnFit()
{
    // The controls are read into the members first; if that read fails, nothing changes.
    if (!UpdateData(TRUE))
        return;
    // m_dCaptureTime is still 0 until a valid index has been seen, and in that case the fit keeps
    // the current range.
    if (WaveFitFlg && m_dCaptureTime > 0.0) {
        WaveRange2 = m_dCaptureTime / 1000.0;
        UpdateData(FALSE);
    }
    for (QWidget* w : m_rangeControls)
        w->setEnabled(!WaveFitFlg);
}

void CWaveDspPage::OnAutoScale()
{
    if (!UpdateData(TRUE))
        return;
    for (QWidget* w : m_verticalControls)
        w->setEnabled(!WaveAutoScaleFlg);
}

void CWaveDspPage::OnDefault()
{
    // The members are written to the controls before OnFit and OnAutoScale run, because both read
    // the controls back first and would otherwise restore the old values.
    WaveAutoScaleFlg = 1;
    WaveFitFlg = 1;
    Wave16Max = 100;
    Wave16Min = -100;
    WaveRange2 = 1.0;
    AbsTimeFlg = 1;
    UpdateData(FALSE);
    OnFit();
    OnAutoScale();
}
