// The controller (app/) changes what a drawing pass reads only through the frame set's setters,
// which assert that no pass runs: no line of app/ assigns to a member of a CFrameSet, takes a
// writable pointer or reference to one, or steps one with ++ / --, except the members the
// controller owns (docs/conventions.md, the drawing thread's rule).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The frame set's members that no drawing pass reads: the pointer state, the repaint flags, the
// selected pane, the tick at the start of the analysis and the view's client device context
// (created before the first pass and dropped after the last). The frame objects keep their own
// rules (their pointer handling takes the drawing lock).
const std::set<std::string> kControllerOwned = {
    "m_bMouseCaptured", "m_nCapturedKind", "m_bRedraw",     "m_bRepaintPending", "m_nSelectFrame",
    "m_nStartTick",     "m_pClientDC",     "m_waveFrame",   "m_fft2DFrame",      "m_fft3DFrame",
    "m_fftMapFrame",    "m_waveletFrame",  "m_transFrame",  "m_pFrames"};

std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "line: text" of every direct write to a frame-set member in the source text.
std::vector<std::string> DirectWrites(const std::string& source)
{
    // The names that refer to a writable frame set: the controller's member and local aliases.
    std::set<std::string> names = {"m_frames"};
    static const std::regex alias(R"((?:^|[^\w])(?:const\s+)?CFrameSet\s*[&*]\s*(\w+))");
    for (std::sregex_iterator it(source.begin(), source.end(), alias), end; it != end; ++it) {
        if ((*it)[0].str().find("const") == std::string::npos)
            names.insert((*it)[1]);
    }
    struct Patterns {
        std::string name;
        std::regex assigned, stepped, pointed;
    };
    std::vector<Patterns> patterns;
    for (const std::string& name : names) {
        const std::string member = "\\b" + name + R"(\s*(?:\.|->)\s*(\w+)\s*(?:\[[^\]]*\]\s*)*)";
        patterns.push_back({name, std::regex(member + R"((?:=[^=]|[-+*/|&^]=|\+\+|--))"),
                            std::regex(R"((?:\+\+|--)\s*)" + member),
                            std::regex(R"((?:^|[^\w])(\w+)\s*[*&]\s*\w+\s*=\s*&?\s*)" + member + "[;,)]")});
    }
    std::vector<std::string> found;
    std::istringstream in(source);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = line.substr(0, line.find("//"));
        for (const Patterns& p : patterns) {
            if (code.find(p.name) == std::string::npos)
                continue;
            std::smatch m;
            std::string written;
            if (std::regex_search(code, m, p.assigned) || std::regex_search(code, m, p.stepped))
                written = m[1];
            else if (std::regex_search(code, m, p.pointed) && code.find("const") == std::string::npos)
                written = m[2];
            if (!written.empty() && !kControllerOwned.count(written))
                found.push_back(std::to_string(number) + ": " + line);
        }
    }
    return found;
}

}  // namespace

TEST(FrameSetWrites, TheRuleFindsEveryFormOfADirectWrite)
{
    const std::string sample = "void F(CFrameSet& f, const CFrameSet& g)\n"
                               "{\n"
                               "    m_frames.m_nRunMode = 0;\n"
                               "    f.m_nFrameKind[1] = 2;\n"
                               "    ++m_frames.m_nTransCount;\n"
                               "    f.XDsp += 1;\n"
                               "    int* kind = m_frames.m_nFrameKind;\n"
                               "    double& r = f.m_dWaveRange[0];\n"
                               "    m_frames.m_bRedraw = 1;\n"
                               "    const int* shown = m_frames.m_nFrameKind;\n"
                               "    if (m_frames.m_nRunMode == 0 && g.XDsp != 1) {}\n"
                               "    m_frames.SetRunMode(0);  // m_frames.m_nRunMode = 0\n"
                               "}\n";
    const std::vector<std::string> found = DirectWrites(sample);
    std::vector<int> lines;
    for (const std::string& f : found)
        lines.push_back(std::stoi(f));
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

TEST(FrameSetWrites, TheControllerWritesWhatAPassReadsOnlyThroughTheSetters)
{
    const fs::path root = MARVOLET_SOURCE_DIR;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".h")
            continue;
        ++files;
        for (const std::string& write : DirectWrites(Read(p)))
            ADD_FAILURE() << fs::relative(p, root).string() << ":" << write;
    }
    EXPECT_GT(files, 20);
}
