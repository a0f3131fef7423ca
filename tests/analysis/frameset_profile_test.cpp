// The frame set's profile sections: defaults, every key written, reals as C-locale text, the
// waveform-range rule and the clamping of values that index fixed tables.
#include "FrameSetFixture.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <variant>

namespace {

using Value = std::variant<int, double, std::string>;

// Every key the frame set writes, with its default.
const std::map<std::string, Value>& Defaults()
{
    // The table is built once, on the first call, by this lambda, so the font keys can be added in
    // a loop after the literal list; every later call returns the same map.
    static const std::map<std::string, Value> table = [] {
        std::map<std::string, Value> t = {
            {"Param/Wave16Min", -100}, {"Param/Wave16Max", 100}, {"Param/WaveAutoScaleFlg", 0},
            {"Param/WaveFitFlg", 0}, {"Param/AbsTimeFlg", 0}, {"Param/WaveRange2", 10.0},
            {"Param/MaxRange", 0}, {"Param/3DSpecTime", 200}, {"Param/3DFreqTime", 100},
            {"Param/3DMapTime", 200}, {"Param/3DOctTime", 200}, {"Param/3DDirection", 1},
            {"Param/ChMode", 2}, {"Param/ActiveCh", 0}, {"Param/TransAveMugen", 0},
            {"Param/TransAveNo", 100}, {"Param/TransYAuto", 0},
            {"Param3/AppColor", 0x808040}, {"Param3/FrameColor", 0xC0C0C0}, {"Param3/BaseColor", 0},
            {"Param3/SpecColor", 0x00FF00}, {"Param3/SpecColor2", 0x0000FF},
            {"Param3/SpecColor3", 0xFF00FF}, {"Param3/PeakColor", 0x00FFFF},
            {"Param3/OVERLAY0", 0x0000FF}, {"Param3/OVERLAY1", 0x00FF00}, {"Param3/OVERLAY2", 0xFF0000},
            {"Param3/OVERLAY3", 0x00FFFF}, {"Param3/OVERLAY4", 0xFFFF00}, {"Param3/OVERLAY5", 0xFF00FF},
            {"Param3/OVERLAY6", 0xFFFFFF}, {"Param3/OVERLAY7", 0xC8C8C8}, {"Param3/FrameMode", 2},
            {"Param3/SelectFrame", 0}, {"Param3/FrameKind0", 0}, {"Param3/FrameKind1", 1},
            {"FFTPara/FreqMax", 96000}, {"FFTPara/FreqMin", 0}, {"FFTPara/AutoScale", 0},
            {"FFTPara/LinearMin", 0.0}, {"FFTPara/LinearMax", 10.0}, {"FFTPara/LogMin", 0.0},
            {"FFTPara/LogMax", 100.0}, {"FFTPara/XDsp", 0}, {"FFTPara/YDsp", 1},
            {"FFTPara/DBConst0", 1e-5}, {"FFTPara/DBConst1", 1e-5}, {"FFTPara/Graph", 0},
            {"FFTPara/WinFunc", 0}, {"FFTPara/Zero", 0}, {"FFTPara/NoOfPeak", 10},
            {"FFTPara/PeakLevel", 20.0}, {"FFTPara/PeakPick", 0}, {"FFTPara/HarmonicCursor", 0},
            {"FFTPara/HarmonicTime", 5}, {"FFTPara/bHoldFlag", 1}, {"FFTPara/bHoldAllFlag", 1},
            {"FFTPara/nHoldTime", 10}, {"FFTPara/bHoldFlag2", 1}, {"FFTPara/bHoldAllFlag2", 1},
            {"FFTPara/nHoldTime2", 10}, {"FFTPara/nAverage", 0}, {"FFTPara/nNoOfAve", 8},
            {"FFTPara/nMeasureTime", 10},
            {"DrawWavelet/StartLevel", 1}, {"DrawWavelet/EndLevel", 15}, {"DrawWavelet/GraphMethod", 1},
            {"DrawWavelet/Wavelet", 0}, {"DrawWavelet/CommonScaleFlg", 0},
            {"DrawWavelet/dTotalMax", 100.0}, {"DrawWavelet/dTotalMin", -100.0},
            {"DrawWavelet/dWaveletMax", 100.0}, {"DrawWavelet/dWaveletMin", -100.0},
            {"DrawWavelet/bAutoWaveletScaleFlg", 1},
            {"Correct/TimeConst0", 1.0}, {"Correct/TimeConst1", 1.0}, {"Correct/CorrectConst0", 0.1},
            {"Correct/CorrectConst1", 0.1}, {"Correct/SignalDB0", 94.0}, {"Correct/SignalDB1", 94.0},
            {"TransFunc/TransDBConst", 1.0}, {"TransFunc/TransYMax", 20.0},
            {"TransFunc/TransYMin", -40.0}, {"TransFunc/TransChFlg", 0},
        };
        // Both font sections get the same set of keys, and only Height and FontColor2 differ:
        // DspFont takes -40 and 0x00FFFF, MemFont takes -13 and 0xFFFFFF.
        for (const char* font : {"MemFont", "DspFont"}) {
            const bool header = std::string(font) == "DspFont";
            const std::string s = std::string(font) + "/";
            t[s + "Height"] = header ? -40 : -13;
            t[s + "Width"] = 0;
            t[s + "Escapement"] = 0;
            t[s + "Orientation"] = 0;
            t[s + "Weight"] = 400;
            t[s + "Italic"] = 0;
            t[s + "Underline"] = 0;
            t[s + "StrikeOut"] = 0;
            t[s + "CharSet"] = 128;
            t[s + "OutPrecision"] = 3;
            t[s + "ClipPrecision"] = 2;
            t[s + "Quality"] = 1;
            t[s + "PitchAndFamily"] = 17;
            // The face name is the only string entry, so it is the one key ExpectFileHolds
            // compares as text rather than parsing as a number.
            t[s + "FaceName"] = std::string("ＭＳ Ｐゴシック");
            t[s + "FontColor2"] = header ? 0x00FFFF : 0xFFFFFF;
        }
        return t;
    }();
    return table;
}

// Compares every key of the file with the table; reals must be C-locale text.
void ExpectFileHolds(const std::string& file, const std::map<std::string, Value>& expected)
{
    QSettings ini(QString::fromStdString(file), QSettings::IniFormat);
    QStringList keys = ini.allKeys();
    // Comparing the counts catches keys the file holds beyond the table, which the per-key lookups
    // below would never visit.
    EXPECT_EQ(size_t(keys.size()), expected.size());
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        QVariant v = ini.value(QString::fromStdString(key));
        // An ASSERT returns from this helper, so a missing key ends the whole comparison and the
        // keys after it go unchecked.
        ASSERT_TRUE(v.isValid());
        const QString text = v.toString();
        bool ok = false;
        // Text that is not an integer leaves ok false, which fails at the check after the
        // branches.
        if (const int* i = std::get_if<int>(&value)) {
            EXPECT_EQ(text.toInt(&ok), *i);
        } else if (const double* d = std::get_if<double>(&value)) {
            // A comma would mean the real was written in the comma-decimal locale. The tolerance
            // is relative plus a small absolute term so zero still compares; for 1e-5 it allows
            // about 1e-12.
            EXPECT_FALSE(text.contains(','));
            EXPECT_NEAR(text.toDouble(&ok), *d, std::abs(*d) * 1e-9 + 1e-12);
        } else {
            // Strings need no parsing, so ok is set directly and only the text comparison can
            // fail.
            ok = true;
            EXPECT_EQ(text.toStdString(), std::get<std::string>(value));
        }
        EXPECT_TRUE(ok) << text.toStdString();
    }
}

}  // namespace

TEST_F(FrameSetTest, EmptyProfileGivesEveryDefaultAndTheFirstSaveWritesEveryKey)
{
    // The result is held until after the save: when it is false the test is marked failed, but the
    // written file is still compared.
    const bool comma = CommaLocale();
    CFrameSet set;
    // The profile starts empty, so each member checked below comes from its default.
    set.LoadProfile();
    EXPECT_EQ(set.m_nFrameMode, 2);
    EXPECT_EQ(set.n3DFreqTime, 100);
    EXPECT_DOUBLE_EQ(set.DBConst[1], 1e-5);
    EXPECT_FLOAT_EQ(set.TransYMin, -40.0f);
    EXPECT_EQ(set.m_overlays[7].color, 0xC8C8C8u);
    // -40 and the MemFont colour 0xFFFFFF come from the two branches of the font loop in the
    // table.
    EXPECT_EQ(set.m_dspFont.lf.lfHeight, -40);
    EXPECT_EQ(set.m_memFont.color, 0xFFFFFFu);
    EXPECT_EQ(GetFaceName(set.m_dspFont.lf), "ＭＳ Ｐゴシック");
    set.SaveProfile();
    platform::FlushProfile();
    if (!comma)
        ADD_FAILURE() << "no comma-decimal locale installed; reals checked in the C locale only";
    // Every key the table lists must now be in the file with its default value.
    ExpectFileHolds(m_profile, Defaults());
}

TEST_F(FrameSetTest, EveryKeyIsReadBackAndWrittenUnderItsOwnName)
{
    // Store a value other than the default under every key, load, save into a second file.
    std::map<std::string, Value> changed;
    for (const auto& [key, value] : Defaults()) {
        // Each key splits at its first slash into a section and a name, for example
        // "FFTPara/NoOfPeak" into "FFTPara" and "NoOfPeak".
        const std::string section = key.substr(0, key.find('/'));
        const std::string name = key.substr(key.find('/') + 1);
        // MaxRange is left out here because its saved value comes from m_nCaptureMs set after
        // loading, not from the profile.
        if (name == "MaxRange")
            continue;
        if (const int* i = std::get_if<int>(&value)) {
            // Inside every clamped range.
            const int v = *i == 0 ? 1 : name == "StartLevel" ? 2 : *i < 0 ? *i + 1 : *i - 1;
            WriteProfileInt(section.c_str(), name.c_str(), v);
            changed[key] = v;
        } else if (const double* d = std::get_if<double>(&value)) {
            // By the general rule WaveRange2's 10.0 would become 10.25, which lies outside 0.1..10
            // and would load as 10, so it takes 2.5. Other examples: 100.0 becomes 99.75 and 1e-5
            // becomes 0.25001, whose six written decimals hold it exactly.
            const double v = name == "WaveRange2" ? 2.5 : *d >= 100.0 ? *d - 0.25 : *d + 0.25;
            WriteProfileString(section.c_str(), name.c_str(), QString::number(v, 'f', 6).toStdString());
            changed[key] = v;
        } else {
            // Both font sections get the same face name, different from the default.
            WriteProfileString(section.c_str(), name.c_str(), "IPAGothic");
            changed[key] = std::string("IPAGothic");
        }
    }
    // Loading runs in the C locale, the one in which QString::number wrote the reals above.
    std::setlocale(LC_ALL, "C");
    CFrameSet set;
    set.LoadProfile();
    set.m_nCaptureMs = 93;
    // The saved MaxRange follows m_nCaptureMs, as the expected 93 shows.
    changed["Param/MaxRange"] = 93;
    const std::string second = Path("second.ini");
    // Saving into a fresh file means every key in it was written by SaveProfile, and nothing is
    // left over from the writes above.
    platform::SetProfileFile(second);
    set.SaveProfile();
    platform::FlushProfile();
    ExpectFileHolds(second, changed);
}

TEST_F(FrameSetTest, WaveRangeOutsideTenthToTenSecondsReadsAsTen)
{
    // 0.05 and 12 lie outside 0.1..10 and "x" is not a number, so all three load as 10. The bounds
    // 0.1 and 10 and the inner 3.5 are kept as written.
    const std::pair<const char*, double> cases[] = {
        {"0.05", 10.0}, {"12", 10.0}, {"0.1", 0.1}, {"10", 10.0}, {"3.5", 3.5}, {"x", 10.0}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        WriteProfileString("Param", "WaveRange2", text);
        // A new frame set is created for each case, so each load starts from that case's text
        // alone.
        CFrameSet set;
        set.LoadProfile();
        EXPECT_DOUBLE_EQ(set.m_dWaveRange[0], expected);
    }
}

TEST_F(FrameSetTest, ValuesThatIndexFixedTablesAreClampedWhenLoaded)
{
    struct Case {
        const char* section;
        const char* key;
        int stored;
        // One getter per case lets a single table check members with different names, including
        // array elements.
        std::function<int(const CFrameSet&)> member;
        int expected;
    };
    // Each stored value lies outside its range and loads as the nearest bound the case expects:
    // NoOfPeak 0 and 80 load as 1 and 50, FrameKind -3 and 7 as 0 and 5, 3DMapTime 5 as 20,
    // 3DSpecTime 5000 as 1000.
    const Case cases[] = {
        {"FFTPara", "NoOfPeak", 0, [](const CFrameSet& s) { return s.NoOfPeak; }, 1},
        {"FFTPara", "NoOfPeak", 80, [](const CFrameSet& s) { return s.NoOfPeak; }, 50},
        {"Param3", "FrameKind0", 7, [](const CFrameSet& s) { return s.m_nFrameKind[0]; }, 5},
        {"Param3", "FrameKind1", -3, [](const CFrameSet& s) { return s.m_nFrameKind[1]; }, 0},
        {"Param3", "FrameKind1", 7, [](const CFrameSet& s) { return s.m_nFrameKind[1]; }, 5},
        {"Param3", "FrameMode", 9, [](const CFrameSet& s) { return s.m_nFrameMode; }, 3},
        {"Param", "ChMode", -2, [](const CFrameSet& s) { return s.m_nChMode; }, 0},
        {"Param3", "SelectFrame", 2, [](const CFrameSet& s) { return s.m_nSelectFrame; }, 1},
        {"FFTPara", "XDsp", 5, [](const CFrameSet& s) { return s.XDsp; }, 2},
        {"FFTPara", "Graph", 4, [](const CFrameSet& s) { return s.Graph; }, 3},
        {"FFTPara", "WinFunc", 9, [](const CFrameSet& s) { return s.WinFunc; }, 4},
        {"FFTPara", "Zero", 3, [](const CFrameSet& s) { return s.Zero; }, 2},
        {"FFTPara", "nNoOfAve", 0, [](const CFrameSet& s) { return s.nNoOfAve; }, 1},
        {"Param", "3DMapTime", 5, [](const CFrameSet& s) { return s.n3DMapTime; }, 20},
        {"Param", "3DSpecTime", 5000, [](const CFrameSet& s) { return s.n3DSpecTime; }, 1000},
        {"Param", "ActiveCh", 4, [](const CFrameSet& s) { return s.m_nActiveCh; }, 1},
        {"DrawWavelet", "Wavelet", 17, [](const CFrameSet& s) { return s.Wavelet; }, 16},
        {"DrawWavelet", "EndLevel", 0, [](const CFrameSet& s) { return s.EndLevel; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.stored));
        WriteProfileInt(c.section, c.key, c.stored);
        CFrameSet set;
        set.LoadProfile();
        EXPECT_EQ(c.member(set), c.expected);
        // Writing 0 back keeps one case's out-of-range value from reaching later loads. EndLevel
        // is left at 0 by the last case and is written again just below.
        WriteProfileInt(c.section, c.key, 0);
    }
    // Wavelet levels beyond 15 and in the wrong order come back as an ordered range.
    WriteProfileInt("DrawWavelet", "StartLevel", 20);
    WriteProfileInt("DrawWavelet", "EndLevel", 3);
    CFrameSet set;
    set.LoadProfile();
    // The start of 20 is held at the limit of 15, and with the end at 3 the pair comes back in
    // ascending order as 3 and 15.
    EXPECT_EQ(set.StartLevel, 3);
    EXPECT_EQ(set.EndLevel, 15);
}

TEST_F(FrameSetTest, RealsAndColoursOutsideTheirPagesAreClampedWhenLoaded)
{
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        std::function<double(const CFrameSet&)> member;
        double expected;
    };
    // Each helper returns a getter bound to a channel index or to a COLORREF member. Colours are
    // converted to double so one Case type covers both reals and colours.
    const auto correct = [](int ch) { return [ch](const CFrameSet& s) { return s.m_dCorrectConst[ch]; }; };
    const auto signal = [](int ch) { return [ch](const CFrameSet& s) { return s.m_dSignalDB[ch]; }; };
    const auto time = [](int ch) { return [ch](const CFrameSet& s) { return s.m_dTimeConst[ch]; }; };
    const auto color = [](COLORREF CFrameSet::*m) { return [m](const CFrameSet& s) { return double(s.*m); }; };
    // The cases show CorrectConst kept within 1e-9..1e9 with nan loading as the default 0.1,
    // SignalDB within -300..300, TimeConst within 0.125..10, and colours within 0..0xFFFFFF, where
    // 16777216 loads as 0xFFFFFF, -1 as 0 and 65535 unchanged.
    const Case cases[] = {
        {"Correct", "CorrectConst0", "-1e300", correct(0), 1e-9},
        {"Correct", "CorrectConst1", "1e20", correct(1), 1e9},
        {"Correct", "CorrectConst0", "nan", correct(0), 0.1},
        {"Correct", "SignalDB0", "-1e300", signal(0), -300.0},
        {"Correct", "SignalDB1", "inf", signal(1), 300.0},
        {"Correct", "TimeConst0", "-1e300", time(0), 0.125},
        {"Correct", "TimeConst1", "1e20", time(1), 10.0},
        {"Correct", "TimeConst1", "0.63", time(1), 0.63},
        {"Param3", "AppColor", "2147483647", color(&CFrameSet::AppColor), 0xFFFFFF},
        {"Param3", "BaseColor", "-1", color(&CFrameSet::BaseColor), 0},
        {"Param3", "SpecColor", "16777216", color(&CFrameSet::SpecColor), 0xFFFFFF},
        {"Param3", "PeakColor", "65535", color(&CFrameSet::PeakColor), 0x00FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // Keys are not reset between cases, and a later case for the same key simply overwrites
        // the earlier text.
        WriteProfileString(c.section, c.key, c.stored);
        CFrameSet set;
        set.LoadProfile();
        EXPECT_DOUBLE_EQ(c.member(set), c.expected);
    }
    // The slant and depth of the 3-D views, read by every waveform frame.
    const struct {
        const char* skew;
        const char* depth;
        double expectedSkew;
        double expectedDepth;
    } views[] = {{"nan", "nan", 0.262, 0.134}, {"inf", "-inf", 1.0, 0.0}, {"1e20", "1e20", 1.0, 1.0},
                 {"-1e20", "0.5", -1.0, 0.5}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::string(v.skew) + " " + v.depth);
        WriteProfileString("3DWave", "dXFPar", v.skew);
        WriteProfileString("3DWave", "dYFPar", v.depth);
        CWaveFrame frame;
        // The two 3DWave keys are read by a waveform frame's Init, not by the frame set's
        // LoadProfile.
        frame.Init(nullptr);
        EXPECT_DOUBLE_EQ(frame.m_dSkew, v.expectedSkew);
        EXPECT_DOUBLE_EQ(frame.m_dDepth, v.expectedDepth);
    }
}

// A font's size and weight from a damaged profile: a header font of -136666 pixels left no room for
// any pane and took seconds a pass.
TEST_F(FrameSetTest, FontSizesAndWeightsAreClampedWhenLoaded)
{
    struct Case {
        const char* key;
        int stored;
        // A pointer to a LOGFONTW member lets one table check Height, Width and Weight.
        int LOGFONTW::*field;
        int expected;
    };
    // The cases bound Height and Width to -500..500 and Weight to 0..1000; the bounds themselves
    // and values inside them load unchanged.
    const Case cases[] = {
        {"Height", -136666, &LOGFONTW::lfHeight, -500},
        {"Height", 2147483647, &LOGFONTW::lfHeight, 500},
        {"Height", -500, &LOGFONTW::lfHeight, -500},
        {"Height", 24, &LOGFONTW::lfHeight, 24},
        {"Width", -100000, &LOGFONTW::lfWidth, -500},
        {"Width", 501, &LOGFONTW::lfWidth, 500},
        {"Width", 7, &LOGFONTW::lfWidth, 7},
        {"Weight", -1, &LOGFONTW::lfWeight, 0},
        {"Weight", 1001, &LOGFONTW::lfWeight, 1000},
        {"Weight", 700, &LOGFONTW::lfWeight, 700},
    };
    for (const char* section : {"MemFont", "DspFont"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(section) + " " + c.key + "=" + std::to_string(c.stored));
            WriteProfileInt(section, c.key, c.stored);
            CFrameSet set;
            set.LoadProfile();
            // The section name picks which font of the set the case inspects.
            const LOGFONTW& lf = std::string(section) == "MemFont" ? set.m_memFont.lf : set.m_dspFont.lf;
            EXPECT_EQ(lf.*c.field, c.expected);
        }
        // After each section's cases, the three keys are rewritten with fixed values so the last
        // extreme case does not stay in the profile.
        WriteProfileInt(section, "Height", -13);
        WriteProfileInt(section, "Width", 0);
        WriteProfileInt(section, "Weight", 400);
    }
}

TEST_F(FrameSetTest, ZoomIsNotKeptAndUnusedSettingsSurviveStartAndShutDown)
{
    WriteProfileInt("FFTPara", "FreqMax", 20000);
    WriteProfileInt("FFTPara", "nMeasureTime", 37);
    WriteProfileString("Param", "WaveRange2", "4");
    CFrameSet& set = Started();
    // All four zoom changes go into index 1, while the loaded values sit at index 0.
    set.m_nFreqZoomDepth = 1;
    set.FreqMax[1] = 5000;
    set.FreqMin[1] = 1000;
    set.m_nZoomDepth = 1;
    set.m_dWaveRange[1] = 0.5;
    set.Exit();
    // Exit has already run by hand here, and the flag records that.
    m_started = false;
    platform::FlushProfile();
    QSettings ini(QString::fromStdString(m_profile), QSettings::IniFormat);
    // The zoomed 5000 and 1000 do not reach the file, while the loaded 20000 and 0 are written
    // back unchanged.
    EXPECT_EQ(ini.value("FFTPara/FreqMax").toInt(), 20000);
    EXPECT_EQ(ini.value("FFTPara/FreqMin").toInt(), 0);
    EXPECT_EQ(ini.value("FFTPara/nMeasureTime").toInt(), 37);
    // WaveRange2 keeps 4 although the zoomed m_dWaveRange[1] was set to 0.5.
    EXPECT_DOUBLE_EQ(ini.value("Param/WaveRange2").toString().toDouble(), 4.0);
}
