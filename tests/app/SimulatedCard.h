// The simulated sound card for a test: the strings registered, the simulated backend selected
// and reset, device 0 of each direction chosen in the (temporary) profile.
#pragma once

#include "platform/AudioSim.h"
#include "platform/Profile.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

namespace testsupport {

inline ::testing::AssertionResult UseSimulatedSoundCard()
{
    res::RegisterStrings();
    if (!platform::SetAudioBackend(platform::AudioBackendKind::Simulated))
        return ::testing::AssertionFailure() << "no simulated sound card";
    platform::AudioSim::ResetAll();
    WriteProfileInt("SoundCard", "DevIdNo1", 0);
    WriteProfileInt("SoundCard", "DevIdNo2", 0);
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
