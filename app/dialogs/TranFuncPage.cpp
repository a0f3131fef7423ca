/*
 * Builds the 伝達関数 page: the vertical range, the dB factor, the moving-average count and the
 * channel direction. The auto check disables the range row and the infinite check disables the
 * count row. The enable states are applied at OnInitDialog and again after every check click whose
 * read succeeds.
 */
#include "app/dialogs/TranFuncPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>

CTranFuncPage::CTranFuncPage() : CSettingsPage(17, "伝達関数")
{
    AddRow({PageLabel("振幅特性")});
    QCheckBox* yAuto = Check("縦軸オート", "yAuto", &TransYAuto);
    AddRow({yAuto});
    CStepEdit* yMin = FloatField("yMin", &TransYMin, -1000.0, 1000.0);
    CStepEdit* yMax = FloatField("yMax", &TransYMax, -1000.0, 1000.0);
    QLabel* yLabel = PageLabel("縦軸(dB)");
    QLabel* yDash = PageLabel("～");
    AddRow({yLabel, yMin, yDash, yMax});
    m_rangeControls = {yLabel, yMin, yDash, yMax};
    AddRow({PageLabel("dB変換係数"), RealField("dbConst", &TransDBConst, 1e-10, 1e10)});
    AddRow({PageLabel("移動平均")});
    QCheckBox* mugen = Check("無限", "aveMugen", &TransAveMugen);
    AddRow({mugen});
    CStepEdit* count = IntField("aveNo", &TransAveNo, 0, 100000);
    QLabel* countLabel = PageLabel("移動平均回数");
    AddRow({countLabel, count});
    m_countControls = {countLabel, count};
    AddRadios(Radios({"入力 Ch1  出力 Ch2  (Ch2 / Ch1)", "入力 Ch2 出力 Ch1  (Ch1 / Ch2)"}, "channel", &TransChFlg),
              "チャンネル");
    // The fields have no arrows on this page.
    for (CStepEdit* f : {yMin, yMax, count, findChild<CStepEdit*>("dbConst")})
        f->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A refused field returns before the enable states change, so they stay as they were until the
    // next successful read.
    auto rules = [this] {
        if (UpdateData(TRUE))
            UpdateEnableStates();
    };
    OnClick(yAuto, rules);
    OnClick(mugen, rules);
}

void CTranFuncPage::LoadSettings(const SettingData& d)
{
    GroupOf<TranFuncSettings>(*this) = d;
}

void CTranFuncPage::SaveSettings(SettingData& d)
{
    GroupOf<TranFuncSettings>(d) = *this;
}

BOOL CTranFuncPage::OnInitDialog()
{
    UpdateData(FALSE);
    // Without this call the constructor leaves every control enabled, whatever the loaded checks
    // say.
    UpdateEnableStates();
    return TRUE;
}

void CTranFuncPage::UpdateEnableStates()
{
    // With auto on, the whole range row is greyed, label and dash included. With infinite on, the
    // count row is greyed.
    for (QWidget* w : m_rangeControls)
        w->setEnabled(!TransYAuto);
    for (QWidget* w : m_countControls)
        w->setEnabled(!TransAveMugen);
}
