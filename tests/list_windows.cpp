// Prints the title of every visible top-level window on the desktop, one a line, in UTF-8:
// scripts/test-windows uses it to see what the packaged program shows under Wine.

#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK printTitle(HWND window, LPARAM)
{
    wchar_t title[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, title, 512) > 0) {
        char text[2048];
        if (WideCharToMultiByte(CP_UTF8, 0, title, -1, text, sizeof text, nullptr, nullptr) > 0)
            std::printf("%s\n", text);
    }
    return TRUE;
}

} // namespace

int main()
{
    return EnumWindows(printTitle, 0) ? 0 : 1;
}
