#include "app/WaterfallFileSource.h"
#include "audio/WaveWnd.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"
#include "ui/CommonUi.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

CWaterfallFileSource::CWaterfallFileSource(CWaveWnd* wave,
                                           std::function<int(double, int)> timeToBytes)
    : m_wave(wave), m_timeToBytes(std::move(timeToBytes))
{
}

int64 CWaterfallFileSource::Position() const { return m_wave->m_llPosition; }

void CWaterfallFileSource::SetPosition(int64 pos) { m_wave->m_llPosition = pos; }

int64 CWaterfallFileSource::DataLength() const { return m_wave->m_llDataLength; }

int CWaterfallFileSource::BlockBytes() const
{
    return m_wave->m_nBuf[CWaveWnd::kBufBlockFrames] * int(m_wave->m_wfx.nBlockAlign);
}

int CWaterfallFileSource::ReadBytes(int64 pos)
{
    // The block reader fills a block that runs past the data's end with silence and counts it
    // as whole; a slice of that silence would stand out as a step at the end of the picture,
    // so only the bytes that hold data count.
    const int64 left = std::max<int64>(0, m_wave->m_llDataLength - pos);
    const int block = m_file.IsOpen() ? ReadWaveBlock(m_file, m_wave->m_llDataOffset, m_wave->m_llDataLength, pos,
                                                      BlockBytes(), m_wave->m_pBlockBuf, CWaveWnd::kBlockBufBytes)
                                      : m_wave->ReadBlock(m_wave->m_strFile, pos);
    return int(std::min<int64>(block, left));
}

int CWaterfallFileSource::ReadFilteredBlock(int64 pos, float* ch0, float* ch1)
{
    const int bytes = ReadBytes(pos);
    const int frames =
        bytes > 0 ? PcmToFloat(m_wave->m_wfx, m_wave->m_pBlockBuf, bytes, ch0, ch1, FALSE) : 0;
    // Each block from a reset state, through the same live filter as every other picture.
    m_wave->m_iirLive[0].Reset();
    m_wave->m_iirLive[1].Reset();
    m_wave->DigitalFilter(frames, ch0, ch1);
    return bytes;
}

int CWaterfallFileSource::ReadFilteredChannel(int64 pos, int channel, float* ch0, float* ch1)
{
    // With the live filter off, each channel's conversion and mean are its own: the other's are
    // left out. The filters are reset as ReadFilteredBlock resets them; with the filter on, both
    // run, so that both keep the state they have after a block.
    if (m_wave->m_wfx.nChannels != 2 || (channel != 0 && channel != 1) || m_wave->m_dlgFilter.m_bEnable)
        return ReadFilteredBlock(pos, ch0, ch1);
    const int bytes = ReadBytes(pos);
    if (bytes > 0)
        PcmChannelToFloat(m_wave->m_wfx, m_wave->m_pBlockBuf, bytes, channel, channel == 1 ? ch1 : ch0, FALSE);
    m_wave->m_iirLive[0].Reset();
    m_wave->m_iirLive[1].Reset();
    return bytes;
}

void CWaterfallFileSource::BeginReads()
{
    m_file.Close();
    if (m_wave->m_pBlockBuf && !m_wave->m_strFile.empty())
        m_file.Open(m_wave->m_strFile, CRawFile::modeRead);
}

void CWaterfallFileSource::EndReads() { m_file.Close(); }

int CWaterfallFileSource::TimeToBytes(double seconds, int divisor) const
{
    return m_timeToBytes ? m_timeToBytes(seconds, divisor) : 0;
}

std::string CWaterfallFileSource::FilterKey() const
{
    const DigitalFilterSettings& f = m_wave->m_dlgFilter;
    if (!f.m_bEnable)
        return "off";
    return "on " + std::to_string(f.m_nFreq1) + " " + std::to_string(f.m_nFreq2) + " " +
           FormatProfileDouble(f.m_dCutoffLevel);
}

int64 CWaterfallFileSource::Generation() const
{
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(m_wave->m_strFile, ec);
    const int64 ticks = ec ? 0 : int64(stamp.time_since_epoch().count());
    const size_t h = std::hash<std::string>{}(m_wave->m_strFile);
    return int64(h) ^ (m_wave->m_llDataOffset * 1000003) ^ (m_wave->m_llDataLength * 7919) ^ ticks;
}
