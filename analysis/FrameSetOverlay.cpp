// The eight overlay slots and the FFT spectrum text file: its writer (the saved spectra of both
// channels) and its reader (the file's two spectra become overlays).
#include "analysis/FrameSet.h"

#include "analysis/FrameSetSupport.h"
#include "common/CommonFunctions.h"
#include "common/LevelHelpers.h"
#include "ui/CommonUi.h"
#include "platform/core/FileIO.h"
#include "ui/TextFileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kOverlaysFull[] = "これ以上重ねがきできません。重ねがきｽﾍﾟｸﾄﾙを消去してください。";
const char kNotSpectrumFile[] = "このファイルはスペクトルファイルではありません。";
const char kResolutionTag[] = "Resolution(Hz)";
constexpr int kFieldSize = 128;

// Reads a file byte by byte through a buffer.
class ByteReader {
public:
    explicit ByteReader(platform::File& file) : m_file(file) {}
    // FALSE at the end of the file or on a read error.
    bool Next(char& c)
    {
        if (m_pos == m_len) {
            m_len = m_file.Read(m_buffer, sizeof m_buffer);
            m_pos = 0;
            if (m_len == 0)
                return false;
        }
        c = m_buffer[m_pos++];
        return true;
    }

private:
    platform::File& m_file;
    char m_buffer[65536];
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
};

// Reads one field into out (zero-terminated) up to one of the two stop bytes; FALSE when the
// field reaches maximum bytes without its terminator or the file ends. stop receives the byte
// that ended the field.
bool ReadField(ByteReader& in, char* out, int maximum, char stopA, char stopB, char& stop)
{
    for (int n = 0; n < maximum; ++n) {
        char c;
        if (!in.Next(c))
            return false;
        if (c == stopA || c == stopB) {
            out[n] = '\0';
            stop = c;
            return true;
        }
        out[n] = c;
    }
    return false;
}

// One line: field 1 up to the first comma, field 2 up to a CR or a comma, field 3 (only after a
// comma) up to the CR, then the LF. Each field holds at most maximum - 1 bytes.
BOOL ReadCsvLine(ByteReader& in, char* field1, char* field2, char* field3, int maximum)
{
    char stop = 0;
    if (!ReadField(in, field1, maximum, ',', ',', stop))
        return FALSE;
    if (!ReadField(in, field2, maximum, '\r', ',', stop))
        return FALSE;
    field3[0] = '\0';
    if (stop == ',' && !ReadField(in, field3, maximum, '\r', '\r', stop))
        return FALSE;
    char lf;
    if (!in.Next(lf) || lf != '\n')
        return FALSE;
    return TRUE;
}

void AppendLine(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

}  // namespace

void CFrameSet::AddOverlay(int ch, const float* data, int count, const std::string& name,
                           int sampleRate, int bDB, double time)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (ch < 0 || ch > 1)
        return;
    for (const OverlaySpectrum& slot : m_overlays)
        if (slot.bInUse[ch] && slot.name == name)
            return;
    const int other = 1 - ch;
    for (int i = 0; i < FRAME_OVERLAYS; ++i) {
        OverlaySpectrum& slot = m_overlays[i];
        // Name, count, rate and time belong to the slot: a slot whose other channel holds
        // another spectrum is not free for this one.
        if (slot.bInUse[ch] || (slot.bInUse[other] && slot.name != name))
            continue;
        const int n = std::clamp(count, 0, FRAME_STORE_FLOATS);
        slot.bInUse[ch] = 1;
        slot.name = name;
        if (n > 0)
            std::memcpy(slot.pData[ch], data, sizeof(float) * size_t(n));
        slot.bDB[ch] = bDB;
        slot.nCount = n;
        slot.nSampleRate = sampleRate;
        slot.dTime = time;
        m_nSelOverlay = i;
        return;
    }
    frameset::ShowMessage(kOverlaysFull);
}

void CFrameSet::ClearOverlays()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nSelOverlay = -1;
    for (OverlaySpectrum& slot : m_overlays)
        slot.bInUse[0] = slot.bInUse[1] = 0;
}

BOOL CFrameSet::SaveSpectrumFile(const std::string& path, int slotIndex)
{
    const float* data[2];
    int n = 0;
    int rate = 0;
    int bDB = 0;
    // The second column is written in the unit of the first: a channel 2 held in the other
    // unit is converted with its own reference.
    int convert = 0;  // 1 to dB, -1 to linear
    if (m_bOverlayMode) {
        if (slotIndex < 0 || slotIndex >= FRAME_OVERLAYS || !m_overlays[slotIndex].bInUse[0])
            return FALSE;
        const OverlaySpectrum& slot = m_overlays[slotIndex];
        data[0] = slot.pData[0];
        data[1] = slot.pData[1];
        n = slot.nCount;
        rate = slot.nSampleRate;
        bDB = slot.bDB[0];
        if (slot.bInUse[1] && slot.bDB[1] != slot.bDB[0])
            convert = bDB ? 1 : -1;
    } else {
        data[0] = m_pSpectrum[0];
        data[1] = m_pSpectrum[1];
        n = m_nSpecPoints;
        rate = int(m_wfx.nSamplesPerSec);
        // The live spectra are labelled by the unit they hold: dB only once a drawing pass
        // has converted them.
        bDB = m_bSpecInDB;
    }
    if (!data[0] || !data[1])
        return FALSE;
    n = std::clamp(n, 0, FRAME_STORE_FLOATS);

    CTextFileWriter file;
    if (!file.Open(path))
        return FALSE;
    std::string line;
    line.reserve(64);
    if (n == 0)
        AppendLine(line, "Resolution(Hz),0.0");
    else
        AppendLine(line, "Resolution(Hz)," + frameset::FormatFixed(double(rate) / (2.0 * n), 2));
    AppendLine(line, "number of data," + std::to_string(n));
    AppendLine(line, bDB ? "Vertical-Axis,dB" : "Vertical-Axis,Linear");
    AppendLine(line, "Sampling Rate," + std::to_string(rate));
    file.Append(line);
    for (int i = 0; i < n; ++i) {
        double v2 = data[1][i];
        if (convert > 0)
            v2 = ToDecibel(v2, DBConst[1]);
        else if (convert < 0)
            v2 = FromDecibel(v2, DBConst[1]);
        const double f = double(i) * double(rate) / (2.0 * double(n));
        line = frameset::FormatFixed(f, 2);
        line += ',';
        line += frameset::FormatFixed(double(data[0][i]), 5);
        line += ',';
        line += frameset::FormatFixed(double(float(v2)), 5);
        line += "\r\n";
        file.Append(line);
    }
    return file.Close();
}

BOOL CFrameSet::OpenSpectrumFile(const std::string& path)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // The overlays are shown after a good read; a failed read turns the overlay mode off.
    m_bOverlayMode = ReadSpectrumFile(path);
    return m_bOverlayMode;
}

BOOL CFrameSet::ReadSpectrumFile(const std::string& path)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    platform::File file;
    if (!file.Open(path, platform::File::modeRead))
        return FALSE;
    ByteReader in(file);
    char f1[kFieldSize], f2[kFieldSize], f3[kFieldSize];

    if (!ReadCsvLine(in, f1, f2, f3, kFieldSize))
        return FALSE;
    if (std::strncmp(f1, kResolutionTag, std::strlen(kResolutionTag)) != 0) {
        frameset::ShowMessage(kNotSpectrumFile);
        return FALSE;
    }
    if (!ReadCsvLine(in, f1, f2, f3, kFieldSize))
        return FALSE;
    const int n = frameset::ParseInt(f2);
    if (!ReadCsvLine(in, f1, f2, f3, kFieldSize))
        return FALSE;
    const int bDB = std::strncmp(f2, "Linear", 6) != 0 ? 1 : 0;
    if (!ReadCsvLine(in, f1, f2, f3, kFieldSize))
        return FALSE;
    const int rate = frameset::ParseInt(f2);
    // A slot holds at most FRAME_STORE_FLOATS points; a larger count is refused before
    // anything is allocated.
    if (n < 1 || n > FRAME_STORE_FLOATS)
        return FALSE;

    std::vector<float> values[2];
    values[0].resize(size_t(n));
    values[1].resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (!ReadCsvLine(in, f1, f2, f3, kFieldSize))
            return FALSE;
        const float v1 = float(ParseReal(f2));
        values[0][i] = v1;
        values[1][i] = f3[0] ? float(ParseReal(f3)) : v1;
    }
    file.Close();

    const std::string name = GetFileNamePart(path);
    AddOverlay(0, values[0].data(), n, name, rate, bDB, 0.0);
    AddOverlay(1, values[1].data(), n, name, rate, bDB, 0.0);
    return TRUE;
}
