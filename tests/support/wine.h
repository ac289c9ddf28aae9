#pragma once
// Whether the tests run under Wine, for the few things Wine does not do as
// Windows does.
#ifdef _WIN32
#include <windows.h>
#endif

namespace qm::test {

inline bool RunningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

}  // namespace qm::test
