// Helpers shared by the Qt-based tests.
#pragma once

#include <QTemporaryDir>
#include <QString>
#include <cstdlib>
#include <string>

namespace testsupport {

// Folder of checked-in test data for the current test folder (tests/<folder>/data).
inline std::string DataDir()
{
    const char* d = std::getenv("MARVOLET_TEST_DATA");
    return d ? std::string(d) : std::string("data");
}

}  // namespace testsupport
