// Helpers shared by the Qt-based tests.
#pragma once

#include <QTemporaryDir>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <string>

namespace testsupport {

// Folder of checked-in test data for the current test folder (tests/<folder>/data).
inline std::string DataDir()
{
    const char* d = std::getenv("MARVOLET_TEST_DATA");
    return d ? std::string(d) : std::string("data");
}

// Leaves the process only extraKb of address space beyond what it uses now, so that large
// allocations fail (for out-of-memory paths; run it inside a death test's child).
inline void LimitAddressSpace(long extraKb)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    long vmKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            std::istringstream(line.substr(7)) >> vmKb;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(vmKb + extraKb) * 1024;
    setrlimit(RLIMIT_AS, &limit);
}

// A death test's child runs the test program afresh, fixture and all, and ends by exit() or a
// signal, which leave the temporary folder its fixture made behind. While one of these lives,
// the children make theirs in folder (the parent's own temporary folder, which the parent
// removes with everything in it).
class ChildrenTempIn {
public:
    explicit ChildrenTempIn(const QString& folder)
    {
        if (const char* old = std::getenv("TMPDIR")) {
            m_had = true;
            m_old = old;
        }
        setenv("TMPDIR", folder.toLocal8Bit().constData(), 1);
    }
    ~ChildrenTempIn()
    {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ChildrenTempIn(const ChildrenTempIn&) = delete;
    ChildrenTempIn& operator=(const ChildrenTempIn&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace testsupport
