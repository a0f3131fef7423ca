// Conversion between interleaved PCM bytes and one float array per channel.
// Full scale is +-100.0 in every bit depth: 8 bit (v - 128) / 1.28, 16 bit v / 327.68,
// 24 bit v / 83886.08, all in single precision.
#pragma once

#include "common/WinTypes.h"

// 24-bit little-endian sample in three bytes to a sign-extended int.
int Unpack24(const BYTE* p);
// Low 24 bits of value to three bytes, low byte first; higher bits are dropped.
void Pack24(int value, BYTE* p);

// Interleaved PCM (8 bit unsigned, 16 or 24 bit signed little-endian, 1 or 2 channels; only the
// channel count and bits of wfx are read) to floats. Converts nBytes / frame size whole frames
// and returns that count. Mono writes only pCh1. With bKeepMean FALSE the mean of each of the
// two arrays over the frame count is then subtracted from it (both arrays, mono included, so
// both must hold the frame count). Any other format, or no bytes, converts nothing and returns 0.
int PcmToFloat(const WAVEFORMATEX& wfx, const BYTE* pPcm, int nBytes, float* pCh1, float* pCh2,
               BOOL bKeepMean);

// The array PcmToFloat writes for one channel (0: pCh1, 1: pCh2) of a stereo block, the other
// channel left out: the same values, with the mean of that array removed unless bKeepMean. Any
// format PcmToFloat does not convert, any channel count but 2 or any other channel converts
// nothing and returns 0.
int PcmChannelToFloat(const WAVEFORMATEX& wfx, const BYTE* pPcm, int nBytes, int channel,
                      float* pOut, BOOL bKeepMean);

// Floats to interleaved PCM; returns the bytes written (frames x frame size). Mono reads only
// pCh1. Values are truncated toward zero after scaling and saturate at the ends of the range
// (0..255, -32768..32767, -8388608..8388607); NaN gives the silence code.
int FloatToPcm(const WAVEFORMATEX& wfx, int nFrames, const float* pCh1, const float* pCh2,
               BYTE* pPcm);
