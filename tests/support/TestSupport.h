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

}  // namespace testsupport
