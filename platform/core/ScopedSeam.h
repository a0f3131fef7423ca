// The scoped guard for the test seams. Every installer (SetFileIO, SetClock, SetMessageBoxes,
// SetDialogs, SetLauncher, SetProfileFile, SetHelpFolder, SetIdleHandler, ...) returns what it
// replaced; the guard installs a value and puts the previous one back when its scope ends, by an
// early return, a failed ASSERT or an exception alike:
//     platform::ScriptedFileIO io;
//     platform::ScopedSeam fileIO(platform::SetFileIO, &io);
// It works as a fixture member too (declared after the object it installs). Guards nest; scopes
// end them in reverse order. Plain C++.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

class ScopedSeam {
public:
    template <class Previous, class Argument>
    ScopedSeam(Previous (*install)(Argument), std::type_identity_t<Argument> value)
        : m_restore([install, previous = install(std::forward<Argument>(value))]() mutable {
              install(std::move(previous));
          })
    {
    }
    ~ScopedSeam() { m_restore(); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    std::function<void()> m_restore;
};

}  // namespace platform
