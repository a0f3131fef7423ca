// The settings pages' groups: a fresh group holds its profile rows' defaults (the pages' default
// buttons give a fresh group, the profile gives the rows' defaults: the two must agree), each
// default lies in its row's range, and no key is listed twice.
#include "analysis/SettingGroups.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks every row of a default-constructed group against its member.
struct DefaultCheck {
    std::set<std::string> keys;
    void Key(const char* section, const char* key)
    {
        EXPECT_TRUE(keys.insert(std::string(section) + "/" + key).second) << key << " listed twice";
    }
    void Int(const char* section, const char* key, int& value, int def, int low, int high)
    {
        Key(section, key);
        EXPECT_EQ(value, def) << key;
        EXPECT_LE(low, def) << key;
        EXPECT_GE(high, def) << key;
    }
    template <class T>
    void Real(const char* section, const char* key, T& value, double def, double low, double high)
    {
        Key(section, key);
        EXPECT_EQ(double(value), double(T(def))) << key;
        EXPECT_LE(low, def) << key;
        EXPECT_GE(high, def) << key;
    }
    void Color(const char* section, const char* key, COLORREF& value, COLORREF def)
    {
        Key(section, key);
        EXPECT_EQ(value, def) << key;
        EXPECT_LE(def, 0xFFFFFFu) << key;
    }
};

template <class G>
int CheckDefaults(DefaultCheck& check)
{
    G group;
    const size_t before = check.keys.size();
    group.ProfileRows(check);
    return int(check.keys.size() - before);
}

}  // namespace

TEST(SettingGroups, AFreshGroupHoldsItsProfileDefaultsAndEveryKeyIsListedOnce)
{
    DefaultCheck check;
    EXPECT_EQ(CheckDefaults<WaveDspSettings>(check), 5);
    EXPECT_EQ(CheckDefaults<ColorSettings>(check), 7);
    EXPECT_EQ(CheckDefaults<FFTParamSettings>(check), 10);
    EXPECT_EQ(CheckDefaults<FFTDetailSettings>(check), 15);
    EXPECT_EQ(CheckDefaults<WaveletSettings>(check), 10);
    EXPECT_EQ(CheckDefaults<FFT3DSpecSettings>(check), 5);
    EXPECT_EQ(CheckDefaults<TranFuncSettings>(check), 7);
}
