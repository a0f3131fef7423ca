/*
 * Builds the page for the 3-D spectrum settings: the axis choice and four counts, each typed in
 * 20..1000 and each with arrows of its own. The page is itself an FFT3DSpecSettings, whose members
 * its fields edit and which LoadSettings and SaveSettings copy as a whole group.
 */
#include "app/dialogs/FFT3DPage.h"

#include <QLabel>
#include <algorithm>

CFFT3DSpecPage::CFFT3DSpecPage() : CSettingsPage(151, "FFT3次元ｽﾍﾟｸﾄﾙ表示")
{
    AddRow({PageLabel("FFT3次元波形表示")});
    AddRadios(Radios({"横軸:時間", "横軸:周波数"}, "direction", &n3DDirection));
    CStepEdit* slices = IntField("specTime", &n3DSpecTime, 20, 1000);
    CStepEdit* oct = IntField("octTime", &n3DOctTime, 20, 1000);
    CStepEdit* freq = IntField("freqTime", &n3DFreqTime, 20, 1000);
    AddRow({PageLabel("横軸時間(ｽﾍﾟｸﾄﾙ表示)"), PageLabel("表示本数"), slices});
    AddRow({PageLabel("横軸:時間(ｵｸﾀｰﾌﾞ表示)"), PageLabel("表示本数"), oct});
    AddRow({PageLabel("横軸:周波数"), PageLabel("表示本数"), freq});
    AddRow({PageLabel("FFT時間周波数ﾁｬｰﾄ")});
    CStepEdit* map = IntField("mapTime", &n3DMapTime, 20, 1000);
    AddRow({nullptr, PageLabel("表示本数"), map});
    DefaultButton("defaultButton", [this] { OnDefault(); });
    // The arrows clamp to 50..1000, tighter than the typed range.
    auto spin = [](int& v, int d) { v = std::clamp(v + d, 50, 1000); };
    OnSpin(slices, [this, spin](int d) { spin(n3DSpecTime, d); });
    OnSpin(oct, [this, spin](int d) { spin(n3DOctTime, d); });
    OnSpin(freq, [this, spin](int d) { spin(n3DFreqTime, d); });
    OnSpin(map, [this, spin](int d) { spin(n3DMapTime, d); });
}

void CFFT3DSpecPage::LoadSettings(const SettingData& d)
{
    GroupOf<FFT3DSpecSettings>(*this) = d;
}

void CFFT3DSpecPage::SaveSettings(SettingData& d)
{
    GroupOf<FFT3DSpecSettings>(d) = *this;
}

void CFFT3DSpecPage::OnDefault()
{
    // The fields are reshown so they match the reset members.
    GroupOf<FFT3DSpecSettings>(*this) = FFT3DSpecSettings{};
    UpdateData(FALSE);
}
