// A Windows program with a window has no console of its own: started from
// one (cmd, PowerShell), it attaches to it, so that what it prints is read
// there, in UTF-8, the code page the program's manifest asks for. Streams
// the caller redirected (a pipe, a file) are kept as they are.
#include "app/console.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

UINT consoleCodePage = 0;

void restoreCodePage()
{
    // The console is the caller's: leave it as it was found.
    SetConsoleOutputCP(consoleCodePage);
}

bool redirected(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE
        && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void useStartingConsole()
{
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    consoleCodePage = GetConsoleOutputCP();
    // Text leaves the program in its active code page: CP_UTF8 wherever
    // Windows reads the manifest's setting (10, version 1903, on); an older
    // system keeps its own, which its console is then told.
    if (SetConsoleOutputCP(GetACP()))
        std::atexit(restoreCodePage);
    if (!out)
        std::freopen("CONOUT$", "w", stdout);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
}
