/* Holds a file open the way another program would, for the Windows tests:
 *   holdfile PATH SHARE MILLISECONDS
 * SHARE is what the holder lets others do meanwhile: none; read (a
 * spreadsheet, or antivirus scanning a file); readwrite (recording software
 * that keeps its log open for writing); all. Prints "held" once the file is
 * open, holds it for MILLISECONDS, then closes it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(void)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 4) {
        fputs("usage: holdfile PATH none|read|readwrite|all MILLISECONDS\n", stderr);
        return 2;
    }
    DWORD share = 0;
    if (wcscmp(argv[2], L"read") == 0)
        share = FILE_SHARE_READ;
    else if (wcscmp(argv[2], L"readwrite") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (wcscmp(argv[2], L"all") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    else if (wcscmp(argv[2], L"none") != 0)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    fputs("held\n", stdout);
    fflush(stdout);
    Sleep((DWORD)_wtoi(argv[3]));
    CloseHandle(file);
    return 0;
}
