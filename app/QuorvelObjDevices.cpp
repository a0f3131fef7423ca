// The sound device choice of the controller.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/dialogs/SelectSoundCardDlg.h"

#include "platform/AudioDevice.h"
#include "platform/core/MessageBoxTypes.h"
#include "platform/Profile.h"

namespace {

constexpr const char* kSoundCard = "SoundCard";
constexpr const char* kPlayKey = "DevIdNo1";
constexpr const char* kRecKey = "DevIdNo2";

// Every device of the direction whose description reads, with its own number.
template <typename Add>
void ListDevices(platform::AudioDir dir, Add add)
{
    const int count = platform::AudioDeviceCount(dir);
    for (int i = 0; i < count; ++i) {
        platform::AudioDeviceInfo info;
        if (platform::AudioDescribeDevice(dir, i, info) == platform::AUDIO_OK && info.readable)
            add(i, info.name);
    }
}

}  // namespace

BOOL CQuorvelObj::SelectSoundCard()
{
    // No device is open while the command is enabled, so the list can be taken afresh and a
    // device plugged in since the start shows up. While one is open the old list stays.
    platform::AudioRefreshDevices();

    CSelectSoundCardDlg dlg(m_pView);
    ListDevices(platform::AudioDir::Output, [&](int n, const std::string& name) { dlg.AddPlayDevice(n, name); });
    dlg.m_nPlaySel = GetProfileInt(kSoundCard, kPlayKey, 0);
    ListDevices(platform::AudioDir::Input, [&](int n, const std::string& name) { dlg.AddRecDevice(n, name); });
    dlg.m_nRecSel = GetProfileInt(kSoundCard, kRecKey, 0);
    if (dlg.DoModal() == IDOK) {
        WriteProfileInt(kSoundCard, kPlayKey, dlg.m_nPlaySel);
        WriteProfileInt(kSoundCard, kRecKey, dlg.m_nRecSel);
    }
    return TRUE;
}
