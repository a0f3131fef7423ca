/*
 * Runs the recording page, whose three radio groups are bound to the rate index, the bits index
 * and the stereo flag, plus four estimate labels and a target button. A radio click or a new
 * target reads the radios into the members, rebuilds the four estimate strings in UpdateEstimate
 * and writes them to the labels. LoadSettings and SaveSettings convert between stored values and
 * radio indexes through kRates and kBits, whose order matches the buttons' ids.
 */
#include "app/dialogs/RecPropertyPage.h"

#include "analysis/FrameSetSupport.h"
#include "audio/WaveWnd.h"
#include "common/CommonFunctions.h"
#include "platform/StringTable.h"
#include "ui/CommonUi.h"
#include "ui/FileChoosers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

constexpr UINT kIdsDataRate = 41451;
constexpr UINT kIdsFreeSpace = 41452;
constexpr UINT kIdsTarget = 41454;
// A radio id is also an index into these tables. For kBits, index + 1 is the number of bytes per
// sample: 8 bit gives 1, 16 bit gives 2 and 24 bit gives 3.
constexpr int kRates[] = {11025, 22050, 44100, 48000, 96000, 192000};
constexpr int kBits[] = {8, 16, 24};
constexpr int kRateCount = int(std::size(kRates));
constexpr int kBitCount = int(std::size(kBits));

// The size of an existing regular file at path, else 0 (a device or a folder is not
// overwritten by a recording the way a file is).
int64 ExistingFileBytes(const std::string& path)
{
    // The error_code overloads keep a missing or unreadable path from throwing, and either case
    // yields 0.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return 0;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : int64(size);
}

// The string's one "%s" replaced by text, whatever its length.
std::string WithText(const std::string& format, const std::string& text)
{
    const std::size_t at = format.find("%s");
    // Example: "to %s." with "a.wav" gives "to a.wav.". Only the first "%s" is replaced, and a
    // format without one comes back unchanged.
    return at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
}

}  // namespace

CRecPropertyPage::CRecPropertyPage() : CSettingsPage(130, "録音")
{
    QButtonGroup* rate = Radios({"&11.025 KHz", "&22.050 KHz", "&44.100 KHz", "4&8 kHz", "9&6 KHz", "1&92 KHz"},
                                "sampling", &m_nSampling);
    AddRadios(rate, "ｻﾝﾌﾟﾘﾝｸﾞ周波数");
    QButtonGroup* bits = Radios({"&8 bit", "1&6 bit", "24 &bit"}, "bit", &m_nBit);
    AddRadios(bits, "ﾃﾞｰﾀ・ﾋﾞｯﾄ");
    QButtonGroup* channels = Radios({"ﾓﾉﾗﾙ", "ｽﾃﾚｵ"}, "stereo", &StereoFlg);
    AddRadios(channels, "ﾁｬﾝﾈﾙ");
    m_labelDataRate = PageLabel("", "dataRate");
    m_labelFreeSpace = PageLabel("", "freeSpace");
    m_labelRecTime = PageLabel("", "recTime");
    m_labelTarget = PageLabel("", "targetFile");
    m_labelTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddRow({m_labelDataRate});
    AddRow({m_labelFreeSpace});
    AddRow({m_labelRecTime});
    AddRow({m_labelTarget});
    m_buttonTarget = new QPushButton(QString::fromUtf8("テンポラリファイルの指定..."));
    m_buttonTarget->setObjectName("targetButton");
    m_buttonTarget->setAutoDefault(false);
    AddRow({m_buttonTarget});

    // The page binds only radio groups, which UpdateData(TRUE) never refuses, so the read-back
    // needs no check before the estimate is rebuilt.
    auto choice = [this] {
        UpdateData(TRUE);
        UpdateEstimate();
        UpdateData(FALSE);
    };
    OnClick(rate, choice);
    OnClick(bits, choice);
    OnClick(channels, choice);
    OnClick(m_buttonTarget, [this] { OnTargetFile(); });
}

CRecPropertyPage::~CRecPropertyPage() = default;

int CRecPropertyPage::RateOfIndex(int nIndex)
{
    return nIndex >= 0 && nIndex < kRateCount ? kRates[nIndex] : kRates[kRateCount - 1];
}

void CRecPropertyPage::LoadSettings(const SettingData& d)
{
    m_nBit = d.Bit == 8 ? 0 : d.Bit == 16 ? 1 : 2;
    for (int i = 0; i < kRateCount; ++i)
        if (kRates[i] == d.Sampling)
            m_nSampling = i;
    StereoFlg = d.StereoFlg;
    m_strTempFile = d.TempFileName2;
}

void CRecPropertyPage::SaveSettings(SettingData& d)
{
    if (m_nSampling >= 0 && m_nSampling < kRateCount)
        d.Sampling = kRates[m_nSampling];
    if (m_nBit >= 0 && m_nBit < kBitCount)
        d.Bit = kBits[m_nBit];
    d.StereoFlg = StereoFlg;
    d.TempFileName2 = m_strTempFile;
}

BOOL CRecPropertyPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    UpdateEstimate();
    UpdateData(FALSE);
    // Older systems capture at 44.1 kHz and 16 bit at most.
    int major = 0, minor = 0;
    GetOSVersion(major, minor);
    // Disabling only stops new clicks, so a higher rate or depth loaded from the settings stays
    // checked.
    if (major < 6) {
        for (int id : {3, 4, 5})
            RadioGroup("sampling")->button(id)->setEnabled(false);
        RadioGroup("bit")->button(2)->setEnabled(false);
    }
    return TRUE;
}

void CRecPropertyPage::UpdateEstimate()
{
    // Example: stereo (1), 16 bit (index 1) and 44.1 kHz give 2 × 2 × 44100 = 176400 bytes a
    // second, shown as 172.27 after the division by 1024.
    const double bytesPerSec = double(StereoFlg + 1) * double(m_nBit + 1) * double(RateOfIndex(m_nSampling));
    m_strDataRate = frameset::FormatC(LoadString(kIdsDataRate).c_str(), bytesPerSec / 1024.0);

    // A failed query counts as nothing free.
    BOOL ok = FALSE;
    int64 free = GetDiskFreeBytes(m_strTempFile, &ok);
    if (!ok)
        free = 0;
    // With free space F, reserve R and an existing target of E bytes, the result is max(0, F - R +
    // E). The target's size is added back because the recording replaces it.
    free -= CWaveWnd::kRecordReserveBytes;
    free += ExistingFileBytes(m_strTempFile);
    free = std::max<int64>(0, free);  // under the reserve nothing can be recorded
    m_strFreeSpace = frameset::FormatC(LoadString(kIdsFreeSpace).c_str(), double(free) / 1048576.0);

    // The time is rounded to the nearest second, and a zero rate gives 0 instead of a division by
    // zero. Example: 1073741824 bytes at 176400 a second is 6086.97 s, so 6087, shown as 1h41m27s.
    const int seconds = bytesPerSec > 0.0 ? int(double(free) / bytesPerSec + 0.5) : 0;
    m_strRecTime = frameset::FormatC("録音可能時間 %dh%dm%ds", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    m_strTarget = WithText(LoadString(kIdsTarget), m_strTempFile);
    ShowEstimate();
}

void CRecPropertyPage::ShowEstimate()
{
    m_labelDataRate->setText(QString::fromStdString(m_strDataRate));
    m_labelFreeSpace->setText(QString::fromStdString(m_strFreeSpace));
    m_labelRecTime->setText(QString::fromStdString(m_strRecTime));
    m_labelTarget->setText(QString::fromStdString(m_strTarget));
}

void CRecPropertyPage::OnTargetFile()
{
    // The radios are read first so the new estimate uses their current state. The free space and
    // the existing file's size both depend on the path, so a new target needs a fresh estimate.
    UpdateData(TRUE);
    if (!SelectFile(m_strTempFile, 1, 0))
        return;
    UpdateEstimate();
    UpdateData(FALSE);
}
