/*
 * Builds the FFT display page, which is itself an FFTParamSettings and also carries FreqMin and
 * FreqMax, copied beside that group. Check boxes and radios first read all fields through
 * UpdateData(TRUE), then apply their rules. The manual scale fields follow AutoScale and YDsp. The
 * spectrum type and the horizontal axis together keep octave bands off the linear axis.
 */
#include "app/dialogs/FFTParam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <algorithm>

namespace {

// A frequency moved by one step of 10 Hz, toward zero to a multiple of 10, within 0..96000.
int StepFrequency(int nValue, int nDirection)
{
    // Integer division truncates toward zero: 1234 up gives 1244, then 1240. 1234 down gives 1224,
    // then 1220, and 5 down gives -5, then 0.
    const int v = (nValue + 10 * nDirection) / 10 * 10;
    return std::clamp(v, 0, 96000);
}

}  // namespace

CFFTParam::CFFTParam() : CSettingsPage(139, "FFT表示")
{
    XDsp = Graph = -1;  // no radio chosen until the settings are loaded
    AddRow({PageLabel("横軸表示周波数範囲")});
    CStepEdit* freqMin = IntField("freqMin", &FreqMin, 0, 100000);
    CStepEdit* freqMax = IntField("freqMax", &FreqMax, 0, 100000);
    AddRow({PageLabel("FFT"), freqMin, PageLabel("Hz  -"), freqMax, PageLabel("Hz")});
    OnSpin(freqMin, [this](int d) { FreqMin = StepFrequency(FreqMin, d); });
    OnSpin(freqMax, [this](int d) { FreqMax = StepFrequency(FreqMax, d); });

    AddRow({PageLabel("縦軸表示")});
    QCheckBox* autoScale = Check("オートスケール(&A)", "autoScale", &AutoScale);
    AddRow({autoScale});
    CStepEdit* linMin = RealField("linearMin", &LinearMin);
    CStepEdit* linMax = RealField("linearMax", &LinearMax);
    CStepEdit* logMin = RealField("logMin", &LogMin);
    CStepEdit* logMax = RealField("logMax", &LogMax);
    QLabel* linLabel = PageLabel("FFT表示(ﾘﾆｱ)");
    QLabel* linDash = PageLabel("-");
    QLabel* dbLabel = PageLabel("FFT表示(dB)");
    QLabel* dbUnit = PageLabel("dB");
    QLabel* dbDash = PageLabel("-");
    QLabel* dbUnit2 = PageLabel("dB");
    AddRow({linLabel, linMin, linDash, linMax});
    AddRow({dbLabel, logMin, dbUnit, dbDash, logMax, dbUnit2});
    m_linearGroup = {linLabel, linMin, linDash, linMax};
    m_dbGroup = {dbLabel, logMin, dbUnit, dbDash, logMax, dbUnit2};
    // The arrow's int d is added as a double, so each arrow moves the value by exactly 1.
    auto stepClamped = [](double& v, int d, double lo, double hi) { v = std::clamp(v + d, lo, hi); };
    OnSpin(linMin, [this, stepClamped](int d) { stepClamped(LinearMin, d, 0.0, 10000.0); });
    OnSpin(linMax, [this, stepClamped](int d) { stepClamped(LinearMax, d, 0.0, 10000.0); });
    OnSpin(logMin, [this, stepClamped](int d) { stepClamped(LogMin, d, -1000.0, 1000.0); });
    OnSpin(logMax, [this, stepClamped](int d) { stepClamped(LogMax, d, -1000.0, 1000.0); });

    QButtonGroup* graph = Radios({"ｽﾍﾟｸﾄﾙ", "1/1ｵｸﾀｰﾌﾞ", "1/3ｵｸﾀｰﾌﾞ", "1/12ｵｸﾀｰﾌﾞ"}, "graph", &Graph);
    AddRadios(graph, "ｽﾍﾟｸﾄﾙの表示");
    QButtonGroup* xDsp = Radios({"周波数(Hz)(ﾘﾆｱ)", "周波数(Hz)(対数)"}, "xDsp", &XDsp);
    AddRadios(xDsp, "横軸値の表示");
    QButtonGroup* yDsp = Radios({"ﾃﾞｼﾞﾀﾙ信号値(ﾘﾆｱ値)", "ｄB表示（対数）"}, "yDsp", &YDsp);
    AddRadios(yDsp, "縦軸値の表示");

    CStepEdit* db0 = RealField("dbConst0", &DBConst[0], 1e-8, 10000.0);
    CStepEdit* db1 = RealField("dbConst1", &DBConst[1], 1e-8, 10000.0);
    AddRow({PageLabel("dB変換定数Ch1"), db0});
    AddRow({PageLabel("dB変換定数Ch2"), db1});
    OnSpin(db0, [this, stepClamped](int d) { stepClamped(DBConst[0], d, 1e-8, 10000.0); });
    OnSpin(db1, [this, stepClamped](int d) { stepClamped(DBConst[1], d, 1e-8, 10000.0); });
    DefaultButton("defaultButton", [this] { OnDefault(); });

    OnClick(autoScale, [this] {
        if (UpdateData(TRUE))
            UpdateScaleControls();
    });
    OnClick(yDsp, [this] {
        if (!UpdateData(TRUE))
            return;
        UpdateScaleControls();
        UpdateData(FALSE);
    });
    // Octave bands are only ever shown on the logarithmic axis.
    OnClick(graph, [this] {
        if (!UpdateData(TRUE))
            return;
        // Choosing an octave graph (1 or above) while the axis is linear (0) moves the axis to
        // logarithmic.
        if (Graph != 0 && XDsp == 0)
            XDsp = 1;
        UpdateData(FALSE);
    });
    OnClick(xDsp, [this] {
        if (!UpdateData(TRUE))
            return;
        // Choosing the linear axis resets the graph to the spectrum, the only kind it shows.
        if (XDsp == 0)
            Graph = 0;
        UpdateData(FALSE);
    });
}

void CFFTParam::LoadSettings(const SettingData& d)
{
    GroupOf<FFTParamSettings>(*this) = d;
    // FreqMin and FreqMax are copied on their own, beside the FFTParamSettings group.
    FreqMin = d.FreqMin;
    FreqMax = d.FreqMax;
}

void CFFTParam::SaveSettings(SettingData& d)
{
    GroupOf<FFTParamSettings>(d) = *this;
    d.FreqMin = FreqMin;
    d.FreqMax = FreqMax;
}

BOOL CFFTParam::OnInitDialog()
{
    UpdateData(FALSE);
    // The shown values are read back at once, so AutoScale and YDsp hold what the page shows
    // before the scale controls are switched from them.
    UpdateData(TRUE);
    UpdateScaleControls();
    return TRUE;
}

void CFFTParam::UpdateScaleControls()
{
    for (QWidget* w : m_linearGroup)
        w->setEnabled(!AutoScale && YDsp == 0);
    for (QWidget* w : m_dbGroup)
        w->setEnabled(!AutoScale && YDsp == 1);
}

void CFFTParam::OnDefault()
{
    // The frequency range is reset here, beside the group's defaults: 1 to 22000 Hz.
    FreqMin = 1;
    FreqMax = 22000;
    GroupOf<FFTParamSettings>(*this) = FFTParamSettings{};
    UpdateScaleControls();
    UpdateData(FALSE);
}
