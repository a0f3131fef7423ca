/*
 * Maps each command id to an optional state rule and a handler. Each rule takes a fresh snapshot
 * of the audio window's run flags and the frame set from CQuorvelObj, and returns a CommandState
 * (enabled, checked, and a third flag). QueryCommandState looks up a row and returns its rule's
 * answer. RunCommand checks that answer again before it calls the handler. Frame context-menu ids
 * all go to FrameMenu, which forwards the id to the object.
 */
#include "app/CommandTable.h"

#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "res/MainMenu.h"
#include "res/Menus.h"

#include <algorithm>

using namespace res::cmd;

namespace {

// The audio window's run flags: R recording, M monitoring, P a play requested, Q repeat play,
// L a file loaded.
struct RunFlags {
    // Each flag is a nonzero test on the matching CWaveWnd member, copied at the moment Flags is
    // called.
    bool R, M, P, Q, L;
    // Idle ignores L, so it holds with or without a loaded file.
    bool Idle() const { return !R && !M && !P && !Q; }
};

RunFlags Flags(const CQuorvelObj& obj)
{
    const CWaveWnd& w = obj.m_wave;
    return {w.m_bRecording != 0, w.m_bMonitoring != 0, w.m_bPlayRequested != 0, w.m_bRepeatPlay != 0,
            w.m_bFileLoaded != 0};
}

// The third field is always false here. Only PaneKindRule sets it, in layout 3.
CommandState Enabled(bool enabled, bool checked = false) { return {enabled, checked, false}; }

int Layout(const CQuorvelObj& obj) { return obj.m_frames.m_nFrameMode; }
// Layouts 1 and 2 have two panes. Layout 3 is the one ID_LAYOUT_WAVELET selects.
bool TwoPanes(const CQuorvelObj& obj) { return Layout(obj) == 1 || Layout(obj) == 2; }

CommandState FileOpenRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Unlike most rules, opening a file is still allowed during repeat play (Q). Only P, R and M
    // block it.
    return Enabled(!f.P && !f.R && !f.M);
}

CommandState LoadedIdleRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    return Enabled(f.L && f.Idle());
}

CommandState IdleRule(CQuorvelObj& o) { return Enabled(Flags(o).Idle()); }

CommandState SpectrumFileRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Needs a layout other than 3, a nonzero spectrum point count, a loaded file and idle flags.
    return Enabled(Layout(o) != 3 && o.m_frames.m_nSpecPoints != 0 && f.L && f.Idle());
}

CommandState AsciiSpectrumRule(CQuorvelObj& o)
{
    // Adds to SpectrumFileRule the need for a shown FFT frame.
    return Enabled(SpectrumFileRule(o).enabled && o.m_frames.GetFFTFrame() != 0);
}

CommandState DisplayedRangeRule(CQuorvelObj& o)
{
    return Enabled(LoadedIdleRule(o).enabled && o.m_frames.GetWaveFrame() != 0);
}

// Always enabled. It shows checked while the filter dialog pointer is not null.
CommandState FilterPanelRule(CQuorvelObj& o) { return Enabled(true, !o.m_pFilterDlg.isNull()); }

CommandState PlayRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // P does not disable Play; it only makes it show checked. For example, L=1 and P=1 give
    // enabled and checked. Repeat play (Q) does disable it.
    return Enabled(f.L && !f.M && !f.R && !f.Q, f.P);
}

CommandState SeekRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Seeking stays possible during playback and repeat play. Only recording and monitoring block
    // it.
    return Enabled(f.L && !f.R && !f.M);
}

CommandState RepeatPlayRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Repeat play needs either a wave frame or a time graph frame on screen.
    const bool timePane = o.m_frames.GetWaveFrame() != 0 || o.m_frames.GetTimeGraphFrame(-1) != 0;
    return Enabled(f.L && !f.R && !f.M && !f.P && timePane, f.Q);
}

// Stop is enabled while any one of R, M, P or Q is set.
CommandState StopRule(CQuorvelObj& o) { return Enabled(!Flags(o).Idle()); }

// Pause is disabled only while monitoring. Its check mark comes from IsPaused.
CommandState PauseRule(CQuorvelObj& o) { return Enabled(!Flags(o).M, o.m_wave.IsPaused() != 0); }

CommandState MonitorRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Monitor excludes recording and both kinds of playback. It stays enabled while M is set and
    // then shows checked.
    return Enabled(!f.R && !f.P && !f.Q, f.M);
}

CommandState RecordRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // Mirrors MonitorRule: record excludes monitoring and playback, and shows checked while R is
    // set.
    return Enabled(!f.M && !f.P && !f.Q, f.R);
}

CommandState WaveletFilterRule(CQuorvelObj& o)
{
    const RunFlags f = Flags(o);
    // m_bPlaying also counts, so playback without the request flag still blocks. The file at
    // WavePath must exist.
    const bool playing = f.P || o.m_wave.m_bPlaying;
    return Enabled(!playing && !f.R && !f.M && !f.Q && CWaveWnd::FileExists(o.WavePath()));
}

template <int Pane>
CommandState SelectPaneRule(CQuorvelObj& o)
{
    // Enabled only in two-pane layouts. It is checked when the selected pane is this Pane.
    return Enabled(TwoPanes(o), o.m_frames.m_nSelectFrame == Pane);
}

template <int HiddenChMode>
CommandState ChannelRule(CQuorvelObj& o)
{
    // Enabled only for stereo data. It is checked unless m_nChMode equals HiddenChMode, so
    // ID_CHANNEL1 shows unchecked exactly when the mode is 1.
    return Enabled(o.m_wfx.nChannels == 2, o.m_frames.m_nChMode != HiddenChMode);
}

template <int Mode>
CommandState LayoutRule(CQuorvelObj& o) { return Enabled(true, Layout(o) == Mode); }

// The graph-kind commands. The switching of a pane that may not keep its kind has been done by
// NormalizePaneKinds before the rules are asked.
template <int Kind>
CommandState PaneKindRule(CQuorvelObj& o)
{
    const CFrameSet& fs = o.m_frames;
    // Clamping keeps both selected and 1 - selected at 0 or 1, so the m_nFrameKind lookups stay in
    // bounds.
    const int selected = std::clamp(fs.m_nSelectFrame, 0, 1);
    if (Kind == FRAME_TRANS) {
        // The transfer rule calls FixChannelsForMono on every state query, before it reads the
        // channel count.
        o.FixChannelsForMono();
        if (o.m_wave.m_wfx.nChannels == 1)
            return Enabled(false, false);
    }
    // In layout 3 every kind is disabled and unchecked, and only here is the third flag set.
    if (Layout(o) == 3)
        return {false, false, true};
    const bool mine = fs.m_nFrameKind[selected] == Kind;
    // In two panes, a kind already shown in the other pane cannot be picked for this one. The item
    // is still checked if this pane shows it too.
    if (TwoPanes(o) && fs.m_nFrameKind[1 - selected] == Kind)
        return Enabled(false, mine);
    // 3D and time-frequency views are refused for large blocks. 131072 samples is allowed; 131073
    // is not.
    if ((Kind == FRAME_FFT3D || Kind == FRAME_MAP) && o.m_sizes.m_nBlockSamples > 131072)
        return Enabled(false, mine);
    return Enabled(true, mine);
}

CommandState PeakListRule(CQuorvelObj& o) { return Enabled(true, o.PeakListOpen() != 0); }

// The frames' context-menu commands act on the frame whose menu was opened; the controller
// dispatches them, with or without the main window.
void FrameMenu(CommandContext& c)
{
    // A negative kind in the context falls back to m_nFrameContextKind recorded on the frame set.
    c.obj.OnFrameCommand(c.id, c.kind >= 0 ? c.kind : c.obj.m_frames.m_nContextKind, c.channel);
}

// Row order matters only for lookup: FindCommand returns the first row with a matching id.
const std::vector<CommandRow> kRows = {
    // File
    {ID_FILE_OPEN, FileOpenRule, [](CommandContext& c) { c.frame.OnFileOpen(); }, false},
    {ID_FILE_SAVE_AS, LoadedIdleRule, [](CommandContext& c) { c.obj.FileSaveAs(); }, false},
    {ID_FILE_PRINT, IdleRule, [](CommandContext& c) { c.frame.GetActiveView()->OnFilePrint(); }, false},
    {ID_FILE_PRINT_PREVIEW, IdleRule, [](CommandContext& c) { c.frame.GetActiveView()->OnFilePrintPreview(); }, false},
    {ID_FILE_PAGE_SETUP, nullptr, [](CommandContext& c) { c.obj.PageSetup(); }, false},
    {ID_APP_EXIT, nullptr, [](CommandContext& c) { c.frame.close(); }, false},
    {ID_FILE_NEW, nullptr, [](CommandContext& c) { c.frame.OnFileNew(); }, false},
    {ID_FILE_SAVE, LoadedIdleRule, [](CommandContext& c) { c.frame.OnFileSave(); }, false},
    // Edit
    {ID_COPY_BITMAP, nullptr, [](CommandContext& c) { c.obj.CopyBitmap(); }, false},
    {ID_COPY_PICTURE, IdleRule, [](CommandContext& c) { c.obj.CopyMetafile(); }, false},
    {ID_DIGITAL_FILTER, FilterPanelRule,
     [](CommandContext& c) { ToggleDigitalFilterDlg(c.obj.m_wave.m_dlgFilter, c.obj.m_pFilterDlg, &c.frame); }, true},
    // Play and measurement
    {ID_PLAY, PlayRule, [](CommandContext& c) { c.obj.Play(); }, true},
    {ID_REWIND, SeekRule, [](CommandContext& c) { c.obj.Rewind(); }, false},
    {ID_FAST_FORWARD, SeekRule, [](CommandContext& c) { c.obj.FastForward(); }, false},
    {ID_REPEAT_PLAY, RepeatPlayRule, [](CommandContext& c) { c.obj.RepeatPlayDisplayed(); }, true},
    {ID_STOP, StopRule, [](CommandContext& c) { c.obj.Stop(); }, false},
    {ID_PAUSE, PauseRule, [](CommandContext& c) { c.obj.TogglePause(); }, true},
    {ID_PLAY_LEVEL, nullptr, [](CommandContext& c) { c.obj.RunPlayLevelMixer(); }, false},
    {ID_SOUND_CARD, IdleRule, [](CommandContext& c) { c.obj.SelectSoundCard(); }, false},
    {ID_MONITOR, MonitorRule, [](CommandContext& c) { c.obj.ToggleMonitor(); }, true},
    {ID_RECORD, RecordRule, [](CommandContext& c) { c.obj.StartRecord(); }, true},
    {ID_RECORD_LEVEL, nullptr, [](CommandContext& c) { c.obj.RunRecordLevelMixer(); }, false},
    // View
    {ID_SELECT_FIRST, SelectPaneRule<0>, [](CommandContext& c) { c.obj.SelectFirstFrame(); }, true},
    {ID_SELECT_SECOND, SelectPaneRule<1>, [](CommandContext& c) { c.obj.SelectSecondFrame(); }, true},
    {ID_CHANNEL1, ChannelRule<1>, [](CommandContext& c) { c.obj.ToggleChannel1(); }, true},
    {ID_CHANNEL2, ChannelRule<0>, [](CommandContext& c) { c.obj.ToggleChannel2(); }, true},
    {ID_SHOW_WAVE, PaneKindRule<FRAME_WAVE>, [](CommandContext& c) { c.obj.ShowWave(); }, true},
    {ID_SHOW_POWER, PaneKindRule<FRAME_FFT2D>, [](CommandContext& c) { c.obj.ShowPowerSpectrum(); }, true},
    {ID_SHOW_TRANSFER, PaneKindRule<FRAME_TRANS>, [](CommandContext& c) { c.obj.ShowTransferFunction(); }, true},
    {ID_SHOW_3D, PaneKindRule<FRAME_FFT3D>, [](CommandContext& c) { c.obj.Show3D(); }, true},
    {ID_SHOW_TIME_FREQ, PaneKindRule<FRAME_MAP>, [](CommandContext& c) { c.obj.ShowTimeFreqChart(); }, true},
    {ID_LAYOUT_SINGLE, LayoutRule<0>, [](CommandContext& c) { c.obj.SetSingleLayout(); }, true},
    {ID_LAYOUT_HORIZONTAL, LayoutRule<1>, [](CommandContext& c) { c.obj.SetHorizontalLayout(); }, true},
    {ID_LAYOUT_VERTICAL, LayoutRule<2>, [](CommandContext& c) { c.obj.SetVerticalLayout(); }, true},
    {ID_LAYOUT_WAVELET, LayoutRule<3>, [](CommandContext& c) { c.obj.SetWaveletLayout(); }, true},
    {ID_RESET_SPECTRUM, nullptr, [](CommandContext& c) { c.obj.ResetSpectrum(); }, false},
    {ID_FONT, nullptr, [](CommandContext& c) { c.obj.ChooseDisplayFont(); }, false},
    {ID_SETTINGS, nullptr, [](CommandContext& c) { c.obj.EditSettings(); }, false},
    {ID_VIEW_TOOLBAR, nullptr, [](CommandContext& c) { c.frame.ToggleToolBar(); }, true},
    {ID_VIEW_STATUS_BAR, nullptr, [](CommandContext& c) { c.frame.ToggleStatusBar(); }, true},
    // Help
    {ID_HELP_INDEX, nullptr, [](CommandContext& c) { c.obj.ShowHelp(0, 0); }, false},
    {ID_APP_ABOUT, nullptr, [](CommandContext& c) { c.frame.OnAppAbout(); }, false},
    {ID_CONTEXT_HELP, nullptr, [](CommandContext& c) { c.frame.StartContextHelp(); }, false},
    // The frames' context menus (the command acts on the frame that opened the menu)
    {res::ID_FREQ_ZOOM, nullptr, FrameMenu, false},
    {res::ID_TIME_ZOOM, nullptr, FrameMenu, false},
    {res::ID_TIME_REPEAT_PLAY, nullptr, FrameMenu, false},
    {res::ID_WAVE_ZOOM, nullptr, FrameMenu, false},
    {res::ID_WAVE_REPEAT_PLAY, nullptr, FrameMenu, false},
    {res::ID_WAVE_FFT, nullptr, FrameMenu, false},
    {res::ID_WAVE_SAVE_CSV, nullptr, FrameMenu, false},
    {res::ID_FREQ_CANCEL, nullptr, FrameMenu, false},
    {res::ID_TIME_CANCEL, nullptr, FrameMenu, false},
    {res::ID_WAVE_CANCEL, nullptr, FrameMenu, false},
    // Exports, peak list, calibration and the wavelet filter
    {ID_OPEN_SPECTRUM, SpectrumFileRule, [](CommandContext& c) { c.obj.OpenSpectrum(); }, false},
    {ID_SAVE_SPECTRUM, SpectrumFileRule, [](CommandContext& c) { c.obj.SaveSpectrum(); }, false},
    {ID_SAVE_ASCII_SPECTRUM, AsciiSpectrumRule, [](CommandContext& c) { c.obj.SaveAsciiSpectrum(); }, false},
    {ID_SAVE_DISPLAYED_RANGE, DisplayedRangeRule, [](CommandContext& c) { c.obj.SaveDisplayedRange(); }, false},
    {ID_SAVE_FILTERED_DATA, LoadedIdleRule, [](CommandContext& c) { c.obj.SaveFilteredData(); }, false},
    {ID_PEAK_LIST, PeakListRule, [](CommandContext& c) { c.obj.TogglePeakList(); }, true},
    {ID_CALIBRATE, IdleRule, [](CommandContext& c) { c.obj.Calibrate(); }, false},
    {ID_WAVELET_FILTER, WaveletFilterRule, [](CommandContext& c) { c.obj.WaveletFilterFile(); }, false},
};

}  // namespace

const std::vector<CommandRow>& CommandRows() { return kRows; }

const CommandRow* FindCommand(UINT id)
{
    // A linear scan, so a repeated id would be hidden behind the earlier row.
    const auto it = std::find_if(kRows.begin(), kRows.end(), [id](const CommandRow& r) { return r.id == id; });
    return it == kRows.end() ? nullptr : &*it;
}

CommandState QueryCommandState(CQuorvelObj& obj, UINT id)
{
    const CommandRow* row = FindCommand(id);
    // An unknown id, or a row without a handler, reports disabled.
    if (!row || !row->handler)
        return Enabled(false);
    // A row with no rule returns CommandState{}, which holds whatever defaults the struct gives.
    return row->rule ? row->rule(obj) : CommandState{};
}

BOOL RunCommand(CommandContext& ctx, UINT id)
{
    const CommandRow* row = FindCommand(id);
    // The state is evaluated again here, so a stale menu or toolbar cannot run a disabled command.
    // Any side effects of the rule also happen on this call.
    if (!row || !row->handler || !QueryCommandState(ctx.obj, id).enabled)
        return FALSE;
    // The id goes into the context before the handler runs, because FrameMenu reads c.id.
    ctx.id = id;
    row->handler(ctx);
    return TRUE;
}
