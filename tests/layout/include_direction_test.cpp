// Every #include "folder/..." line of the program's folders against the layer table in
// docs/conventions.md: a file may include its own row and the entries of its "may include" column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kSourceFolders[] = {"common", "platform", "ui", "res", "audio", "analysis", "app"};

struct Row {
    std::vector<std::string> entries;  // the folders (or files) of the row
    std::vector<std::string> allowed;  // its "may include" column
};

std::vector<std::string> Backticked(const std::string& cell)
{
    std::vector<std::string> out;
    static const std::regex tick("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), tick), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '|'))
        cells.push_back(cell);
    return cells;  // cells[0] is the text before the first '|'
}

// The rows of the table whose header starts "| folder | library | may include |".
std::vector<Row> ReadTable(const std::string& markdown)
{
    std::vector<Row> rows;
    std::istringstream in(markdown);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (!inTable) {
            inTable = line.rfind("| folder | library | may include |", 0) == 0;
            continue;
        }
        if (line.empty() || line[0] != '|')
            break;
        if (line.rfind("|---", 0) == 0)
            continue;
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() < 4)
            continue;
        rows.push_back({Backticked(cells[1]), Backticked(cells[3])});
    }
    return rows;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The row whose longest entry starts path, or -1.
int RowOf(const std::vector<Row>& rows, const std::string& path)
{
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const std::string& e : rows[r].entries)
            if (StartsWith(path, e) && e.size() > bestLength) {
                best = int(r);
                bestLength = e.size();
            }
    return best;
}

// The wrong include lines of one file (path relative to the source root), one message each.
std::vector<std::string> CheckFile(const std::vector<Row>& rows, const std::string& path, const std::string& text)
{
    std::vector<std::string> faults;
    const int own = RowOf(rows, path);
    if (own < 0)
        return {path + ": the folder is not in the table of docs/conventions.md"};
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+/[^"]+)")re");
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include))
            continue;
        const std::string target = m[1];
        const int row = RowOf(rows, target);
        bool ok = row == own;
        for (const std::string& a : rows[own].allowed)
            ok = ok || StartsWith(target, a);
        if (!ok)
            faults.push_back(path + ":" + std::to_string(number) + ": includes \"" + target + "\", which " +
                             (row < 0 ? std::string("is in no folder of the table")
                                      : "its row (" + rows[own].entries[0] + ") may not include"));
    }
    return faults;
}

// A graph frame's file (analysis/<Kind>Frame*.h or .cpp: WaveFrame.h, FFT3DFramePicture.cpp) sees
// the frame set only through its context (analysis/FrameContext.h): it may not include
// analysis/FrameSet.h, which includes every frame header. One message per such line.
bool IsFrameFile(const std::string& path)
{
    static const std::regex frame(R"re(analysis/[A-Za-z0-9]+Frame[A-Za-z0-9]*\.(h|cpp))re");
    return std::regex_match(path, frame);
}

std::vector<std::string> CheckFrameFile(const std::string& path, const std::string& text)
{
    std::vector<std::string> faults;
    if (!IsFrameFile(path))
        return faults;
    static const std::regex include(R"re(^\s*#\s*include\s*"(analysis/)?FrameSet\.h")re");
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (std::regex_search(line, include))
            faults.push_back(path + ":" + std::to_string(number) +
                             ": a frame includes analysis/FrameSet.h; read the frame set through "
                             "the frame's context (analysis/FrameContext.h)");
    return faults;
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Row> ProjectTable()
{
    return ReadTable(ReadAll(fs::path(MARVOLET_SOURCE_DIR) / "docs/conventions.md"));
}

TEST(IncludeDirection, EveryIncludeOfTheSourceFoldersFollowsTheTable)
{
    const std::vector<Row> rows = ProjectTable();
    ASSERT_GE(rows.size(), 10u) << "the layer table of docs/conventions.md was not found";
    const fs::path root(MARVOLET_SOURCE_DIR);
    int files = 0;
    for (const char* folder : kSourceFolders) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            ++files;
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            for (const std::string& fault : CheckFile(rows, rel, ReadAll(entry.path())))
                ADD_FAILURE() << fault;
        }
    }
    EXPECT_GT(files, 50);
}

TEST(IncludeDirection, NoFrameFileIncludesTheFrameSet)
{
    const fs::path root(MARVOLET_SOURCE_DIR);
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(root / "analysis")) {
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (!entry.is_regular_file() || !IsFrameFile(rel))
            continue;
        ++frames;
        for (const std::string& fault : CheckFrameFile(rel, ReadAll(entry.path())))
            ADD_FAILURE() << fault;
    }
    EXPECT_GE(frames, 15);  // the six frame classes' headers and their parts
}

// The frame check on planted lines: which files are frames, and which includes they may have.
TEST(IncludeDirection, PlantedFrameSetIncludesAreJudged)
{
    struct Case {
        const char* file;
        const char* include;
        bool ok;
    } cases[] = {
        {"analysis/WaveFrame.cpp", "analysis/FrameSet.h", false},
        {"analysis/FFT3DFramePicture.cpp", "analysis/FrameSet.h", false},
        {"analysis/TransFrame.h", "FrameSet.h", false},
        {"analysis/WaveFrameGraph.cpp", "analysis/FrameContext.h", true},
        {"analysis/FFT2DFrameDraw.cpp", "analysis/FrameSetSupport.h", true},
        {"analysis/FrameSetDraw.cpp", "analysis/FrameSet.h", true},  // the frame set's own parts
        {"analysis/FrameSet.cpp", "analysis/FrameSet.h", true},
        {"analysis/FrameContext.h", "analysis/SettingGroups.h", true},
        {"app/QuorvelObj.h", "analysis/FrameSet.h", true},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("// x\n#include \"") + c.include + "\"\n";
        EXPECT_EQ(CheckFrameFile(c.file, text).empty(), c.ok) << c.file << " -> " << c.include;
    }
}

// The check itself, on planted lines: each wrong arrow is caught, the right ones pass.
TEST(IncludeDirection, PlantedIncludesAreJudgedByTheTable)
{
    const std::vector<Row> rows = ProjectTable();
    struct Case {
        const char* file;
        const char* include;
        bool ok;
    } cases[] = {
        {"audio/core/WaveFile.cpp", "platform/core/FileIO.h", true},
        {"audio/core/WaveFile.cpp", "platform/Clock.h", false},     // plain code on Qt
        {"audio/core/WaveFile.cpp", "audio/DigitalFilterSettings.h", false},
        {"platform/Profile.cpp", "platform/core/FileIO.h", true},
        {"platform/core/FileIO.cpp", "platform/Paths.h", false},
        {"platform/DC.cpp", "common/WinTypes.h", true},
        {"platform/DC.cpp", "common/CommonFunctions.h", false},      // upward
        {"common/FFTEngine.cpp", "ui/CommonUi.h", false},
        {"ui/CommonUi.cpp", "res/Strings.h", false},
        {"analysis/FrameSet.cpp", "audio/core/WaveFile.h", true},
        {"analysis/FrameSet.cpp", "app/QuorvelObj.h", false},
        {"app/core/LevelMeter.cpp", "app/QuorvelObj.h", false},
        {"app/QuorvelObj.cpp", "app/core/LevelMeter.h", true},
        {"app/dialogs/DegitalFilterDlg.cpp", "app/QuorvelObj.h", true},
        {"app/QuorvelObj.cpp", "tests/support/TestSupport.h", false},  // not a program folder
    };
    for (const Case& c : cases) {
        const std::string text = std::string("// x\n#include \"") + c.include + "\"\n";
        EXPECT_EQ(CheckFile(rows, c.file, text).empty(), c.ok) << c.file << " -> " << c.include;
    }
}

}  // namespace
