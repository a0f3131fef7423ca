// Block reading from a WAV file in the page cache against plain sequential reads of the same
// file, and PCM-to-float conversion per depth.
#include "audio/core/RawFile.h"
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBlockBytes = 4096 * 4;           // 4096 frames of 16-bit stereo
constexpr int kBlockBuf = 3145728;              // the audio window's block buffer
// 64 MiB is 67108864 bytes: a whole number of both the 1 MiB chunks (64) and the blocks (4096), so
// every loop below ends exactly at the data's end.
constexpr int64 kDataBytes = 64LL << 20;

// Takes channels before bits, the reverse of MakePcmFormat's order, at a fixed 44100 Hz.
WAVEFORMATEX Fmt(int channels, int bits)
{
    return MakePcmFormat(44100, WORD(bits), WORD(channels));
}

// A 64 MiB 16-bit stereo file, written once and read once so that it sits in the page cache.
struct BenchFile {
    std::string path;
    BenchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps the names of runs going at the same time apart.
        path = std::string(tmp ? tmp : "/tmp") + "/marvolet-bench-" + std::to_string(getpid()) + ".wav";
        CRawFile f;
        f.Open(path, CRawFile::modeCreate);
        WriteWaveFileHeader(f, Fmt(2, 16), kDataBytes, 0);
        std::vector<BYTE> chunk(1 << 20);
        // 31 is odd, so each 256 bytes hold every byte value once.
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = BYTE(i * 31);
        for (int64 p = 0; p < kDataBytes; p += int64(chunk.size()))
            f.WriteAt(kWaveHeaderBytes + p, chunk.data(), chunk.size());
        // This read-back pass, into the same chunk, brings the pages into the cache before any
        // timing.
        for (int64 p = 0; p < kDataBytes; p += int64(chunk.size()))
            f.ReadAt(kWaveHeaderBytes + p, chunk.data(), chunk.size());
    }
    ~BenchFile() { std::remove(path.c_str()); }
};

const BenchFile& File()
{
    // Built on the first call only; its destructor removes the file at program exit.
    static BenchFile f;
    return f;
}

void BM_ReadBlock(benchmark::State& state)
{
    const BenchFile& f = File();
    std::vector<BYTE> buf(kBlockBuf);
    int64 pos = 0;
    for (auto _ : state) {
        // Gets the path, the data's offset and length, and the whole buffer's capacity, where the
        // plain reference below keeps one descriptor open.
        benchmark::DoNotOptimize(ReadWaveBlock(f.path, kWaveHeaderBytes, kDataBytes, pos, kBlockBytes, buf.data(), kBlockBuf));
        pos += kBlockBytes;
        // After 4096 blocks pos is back at 0, so every read stays inside the data.
        if (pos >= kDataBytes)
            pos = 0;
    }
    // Counts the block size asked for, not the bytes the call returns.
    state.SetBytesProcessed(int64(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_ReadBlock);

// The reference: one open descriptor, sequential read() of the same block size.
void BM_PlainSequentialRead(benchmark::State& state)
{
    const BenchFile& f = File();
    std::vector<BYTE> buf(kBlockBytes);
    const int fd = ::open(f.path.c_str(), O_RDONLY);
    ::lseek(fd, kWaveHeaderBytes, SEEK_SET);
    int64 pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::read(fd, buf.data(), kBlockBytes));
        pos += kBlockBytes;
        // pos only counts the bytes; the lseek brings the descriptor back to the data's start.
        if (pos >= kDataBytes) {
            pos = 0;
            ::lseek(fd, kWaveHeaderBytes, SEEK_SET);
        }
    }
    ::close(fd);
    state.SetBytesProcessed(int64(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_PlainSequentialRead);

void BM_PcmToFloat(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const BOOL keepMean = state.range(1) ? TRUE : FALSE;
    constexpr int kFrames = 65536;
    const WAVEFORMATEX w = Fmt(2, bits);
    // For 24-bit stereo nBlockAlign is 6, so 65536 frames take 393216 bytes.
    std::vector<BYTE> pcm(std::size_t(kFrames) * w.nBlockAlign);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = BYTE(i * 13 + 7);
    std::vector<float> c1(kFrames), c2(kFrames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PcmToFloat(w, pcm.data(), int(pcm.size()), c1.data(), c2.data(), keepMean));
        // Makes the writes into c1 and c2 count as done on each pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64(state.iterations()) * kFrames);  // frames of 2 samples
    state.SetBytesProcessed(int64(state.iterations()) * int64(pcm.size()));
}
// Six runs: 8, 16 and 24 bits, each with keepMean 1 and 0.
BENCHMARK(BM_PcmToFloat)->ArgNames({"bits", "keepMean"})->ArgsProduct({{8, 16, 24}, {1, 0}});

void BM_FloatToPcm(benchmark::State& state)
{
    const int bits = int(state.range(0));
    constexpr int kFrames = 65536;
    const WAVEFORMATEX w = Fmt(2, bits);
    std::vector<float> c1(kFrames), c2(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // c1 runs from -100 to 99 and c2 mirrors it from 100 down to -99.
        c1[std::size_t(i)] = float(i % 200) - 100.0f;
        c2[std::size_t(i)] = 100.0f - float(i % 200);
    }
    std::vector<BYTE> pcm(std::size_t(kFrames) * w.nBlockAlign);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToPcm(w, kFrames, c1.data(), c2.data(), pcm.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64(state.iterations()) * kFrames);
}
// Runs at 8, 16 and 24 bits.
BENCHMARK(BM_FloatToPcm)->ArgName("bits")->DenseRange(8, 24, 8);

}  // namespace

BENCHMARK_MAIN();
