// A Windows program with a window has no console of its own: started from
// one (cmd, PowerShell), it attaches to it, so that what it prints is read
// there, in UTF-8, the code page the program's manifest asks for, and so
// that the console's Ctrl+C and closing reach it. Streams the caller
// redirected (a pipe, a file) are kept as they are.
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

// A pipe or a file the caller gave: output goes there, not to the console.
bool redirected(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

} // namespace

void useStartingConsole()
{
    // Attached, it also gets the console's control events (termination_windows.cpp).
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    consoleCodePage = GetConsoleOutputCP();
    // Text leaves the program in its active code page: CP_UTF8 wherever
    // Windows reads the manifest's setting (10, version 1903, on); an older
    // system keeps its own, which its console is then told.
    if (SetConsoleOutputCP(GetACP()))
        std::atexit(restoreCodePage);
    if (!redirected(STD_OUTPUT_HANDLE))
        std::freopen("CONOUT$", "w", stdout);
    if (!redirected(STD_ERROR_HANDLE))
        std::freopen("CONOUT$", "w", stderr);
}
