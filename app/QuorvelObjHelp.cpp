// Context help and the level-control programs of the desktop.
#include "app/QuorvelObj.h"

#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <iterator>

namespace {

struct HelpTopicRow {
    UINT nId;  // help id
    int nTopic;
};

constexpr UINT C(UINT command) { return CQuorvelObj::kHelpIdCommand + command; }
constexpr UINT D(UINT templateId) { return CQuorvelObj::kHelpIdDialog + templateId; }

constexpr HelpTopicRow kHelpTopics[] = {
    // The basic operations: files, devices, channels, font and spectrum reset.
    {C(32773), 6}, {C(32776), 6}, {C(32777), 6}, {C(32779), 6}, {C(32780), 6}, {C(32781), 6},
    {C(32798), 6}, {C(32801), 6}, {C(32803), 6}, {C(32853), 6}, {C(32868), 6}, {C(32869), 6},
    {C(32874), 6}, {C(57601), 6},
    {C(32810), 8},                                                             // recording level
    {C(32821), 16}, {C(32822), 16}, {C(32823), 16}, {C(32824), 16}, {C(32839), 16},  // layouts
    {C(32772), 18},  // waveform
    {C(32771), 20},  // power spectrum
    {C(32876), 22},  // transfer function
    {C(32794), 24},  // 3-D spectrum
    {C(32796), 26},  // time-frequency chart
    {C(32791), 28},  // wavelet layout
    {C(32840), 32},  // digital filter
    {C(32862), 36},  // open spectrum file
    {C(32851), 40},  // peak list
    {C(32792), 44},  // wavelet transform of the file
    {C(32873), 46},  // calibration
    {C(32789), 50},  // settings
    {D(139), 52}, {D(148), 54}, {D(151), 56}, {D(138), 58}, {D(17), 60},  // settings pages
    {D(143), 62}, {D(130), 64}, {D(144), 66}, {D(152), 68},
    {C(57664), 76},  // About
};

constexpr int kContentsTopic = 4;

const char* const kNoMixerMessage =
    "録音・再生レベルを調節するプログラムが見つかりません。pavucontrol または alsa-utils をインストールしてください。";
const char* const kNoTerminalMessage =
    "録音・再生レベルを調節するプログラムが見つかりません。alsamixer はありますが、それを開く端末エミュレータ "
    "(x-terminal-emulator または xterm) がありません。pavucontrol または xterm をインストールしてください。";

// Whether a path can be handed to a terminal as its command: terminals differ in whether they
// split the words after -e again, so only paths that no splitting or quoting can change are used.
bool IsPlainPath(const std::string& path)
{
    for (char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
        if (!plain)
            return false;
    }
    return !path.empty();
}

struct LevelMixerRow {
    const char* program;
    const char* recordArgument;  // null: none
    const char* playArgument;
    bool bAlsamixer;  // the program is a terminal that runs alsamixer
};

// In order of preference. pavucontrol opens on its input-devices tab (4) for the recording level
// and on its output-devices tab (3) for the playback level.
constexpr LevelMixerRow kLevelMixers[] = {
    {"pavucontrol", "--tab=4", "--tab=3", false},
    {"pavucontrol-qt", nullptr, nullptr, false},
    {"x-terminal-emulator", nullptr, nullptr, true},
    {"xterm", nullptr, nullptr, true},
};

BOOL RunLevelMixer(BOOL bRecord)
{
    CQuorvelObj::LevelMixerCommand command;
    if (!CQuorvelObj::FindLevelMixer(bRecord, command)) {
        AfxMessageBox(CQuorvelObj::NoLevelMixerMessage(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::string error;
    if (!platform::StartProgram(command.program, command.arguments, error)) {
        AfxMessageBox("録音・再生レベルを調節するプログラムを起動できませんでした。\n" + command.program + "\n" + error,
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int CQuorvelObj::HelpTopicFromId(UINT nId)
{
    for (const HelpTopicRow& row : kHelpTopics)
        if (row.nId == nId)
            return row.nTopic;
    return kContentsTopic;
}

void CQuorvelObj::ShowHelp(UINT nId, UINT /*nCmd*/)
{
    platform::ShowHelpTopic(HelpTopicFromId(nId));
}

namespace {

// alsamixer's path where a terminal can be given it as its command, else empty.
std::string UsableAlsamixer()
{
    std::string alsamixer = platform::FindProgram("alsamixer");
    if (!IsPlainPath(alsamixer))
        alsamixer.clear();
    return alsamixer;
}

}  // namespace

std::string CQuorvelObj::NoLevelMixerMessage()
{
    return UsableAlsamixer().empty() ? kNoMixerMessage : kNoTerminalMessage;
}

BOOL CQuorvelObj::FindLevelMixer(BOOL bRecord, LevelMixerCommand& command)
{
    std::string alsamixer;  // looked up once, when a terminal row is reached
    bool alsamixerLooked = false;
    for (const LevelMixerRow& row : kLevelMixers) {
        if (row.bAlsamixer) {
            if (!alsamixerLooked) {
                alsamixer = UsableAlsamixer();
                alsamixerLooked = true;
            }
            if (alsamixer.empty())
                continue;
        }
        const std::string program = platform::FindProgram(row.program);
        if (program.empty())
            continue;
        command.program = program;
        command.arguments.clear();
        if (row.bAlsamixer)
            command.arguments = {"-e", alsamixer, "-V", bRecord ? "capture" : "playback"};
        else if (const char* argument = bRecord ? row.recordArgument : row.playArgument)
            command.arguments = {argument};
        return TRUE;
    }
    return FALSE;
}

BOOL CQuorvelObj::RunRecordLevelMixer()
{
    return RunLevelMixer(TRUE);
}

BOOL CQuorvelObj::RunPlayLevelMixer()
{
    return RunLevelMixer(FALSE);
}
