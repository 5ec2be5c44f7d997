// The end of a Windows session, or of the console the game was started from,
// closes the window as its close box would, so the program ends through its
// ordinary close and teardown. Windows ends a program once it has answered
// WM_ENDSESSION, and a console's program once its control handler returns:
// both are answered on threads of their own, which wait there while the
// window's thread closes the window and the program ends, ending them too.
#include "app/termination.h"

#include <QMetaObject>
#include <QWidget>

#include <windows.h>

#include <mutex>
#include <thread>

namespace {

// The window to close, until it is destroyed.
std::mutex targetLock;
QWidget* target = nullptr;

void requestClose()
{
    const std::lock_guard<std::mutex> lock(targetLock);
    if (target)
        QMetaObject::invokeMethod(target, [window = target] { window->close(); }, Qt::QueuedConnection);
}

// Long enough for the game to close and its settings to be written; the
// system gives up on a program after some seconds of its own anyway.
constexpr DWORD kEndWaitMs = 30000;

void closeAndWait()
{
    requestClose();
    Sleep(kEndWaitMs);
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The program goes on to its end by itself.
        requestClose();
        return TRUE;
    default:
        // The console closes, the user logs off or the machine shuts down:
        // the program is ended as soon as this returns.
        closeAndWait();
        return TRUE;
    }
}

// A top-level window of its own, never shown, which Windows asks, as it does
// every top-level window, whether the session may end, then tells it that
// it does.
LRESULT CALLBACK sessionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            closeAndWait();
        return 0;
    case WM_CLOSE:
        // Sent to each of the program's top-level windows (taskkill without
        // /F): the game's own closes by it, and so does this one's.
        requestClose();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void watchSession()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = sessionProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KolbrixSessionEnd";
    if (!RegisterClassW(&windowClass))
        return;
    if (!CreateWindowExW(0, windowClass.lpszClassName, L"Kolbrix", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, windowClass.hInstance, nullptr))
        return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}

} // namespace

void closeOnTermination(QWidget* window)
{
    {
        const std::lock_guard<std::mutex> lock(targetLock);
        target = window;
    }
    // Run as the window's QObject part goes, before its memory does.
    QObject::connect(window, &QObject::destroyed, [] {
        const std::lock_guard<std::mutex> lock(targetLock);
        target = nullptr;
    });
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::thread(watchSession).detach();
}
