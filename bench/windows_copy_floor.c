/* The least that a Windows program must do to make an atomic, durable copy
 * of each file, for the Windows benchmark to measure quarnel-adjust.exe
 * against: read the file, write a temporary file beside it, flush it to the
 * disk (FlushFileBuffers) and move it to where the copy goes
 * (MoveFileExW), FILE.txt giving FILE_adjusted.txt as quarnel-adjust names
 * it. Cross-built with mingw-w64, run under Wine.
 *   windows_copy_floor FILE...
 * FILE may be DIR\*\NAME: NAME in every folder of DIR, as quarnel-adjust.exe
 * expands it, for batches larger than a command line holds. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static int copy_one(const wchar_t *path, char *buffer, DWORD size)
{
    const size_t length = wcslen(path);
    wchar_t target[32768], temporary[32768];
    if (length < 4 || length + 16 >= 32768)
        return -1;
    swprintf(target, 32768, L"%.*ls_adjusted%ls", (int)(length - 4), path, path + length - 4);
    swprintf(temporary, 32768, L"%ls.tmp%lu", target, (unsigned long)GetCurrentProcessId());
    HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (in == INVALID_HANDLE_VALUE)
        return -1;
    HANDLE out = CreateFileW(temporary, GENERIC_WRITE | DELETE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return -1;
    }
    int failed = 0;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(in, buffer, size, &got, NULL)) {
            failed = 1;
            break;
        }
        if (got == 0)
            break;
        if (!WriteFile(out, buffer, got, &put, NULL) || put != got) {
            failed = 1;
            break;
        }
    }
    CloseHandle(in);
    if (!FlushFileBuffers(out))
        failed = 1;
    CloseHandle(out);
    if (failed || !MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary);
        return -1;
    }
    return 0;
}

static int copy_reporting(const wchar_t *path, char *buffer, DWORD size)
{
    if (copy_one(path, buffer, size) == 0)
        return 0;
    fwprintf(stderr, L"%ls: cannot copy (error %lu)\n", path, (unsigned long)GetLastError());
    return 1;
}

/* DIR\*\NAME: NAME in each folder of DIR, in the order Windows lists them. */
static int copy_in_folders(const wchar_t *pattern, char *buffer, DWORD size)
{
    const wchar_t *star = wcsstr(pattern, L"\\*\\");
    wchar_t folders[32768], path[32768];
    swprintf(folders, 32768, L"%.*ls\\*", (int)(star - pattern), pattern);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folders, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 1;
    int status = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == L'.')
            continue;
        swprintf(path, 32768, L"%.*ls\\%ls\\%ls", (int)(star - pattern), pattern, found.cFileName, star + 3);
        status |= copy_reporting(path, buffer, size);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return status;
}

int wmain(int argc, wchar_t **argv)
{
    const DWORD size = 1 << 20;
    char *buffer = HeapAlloc(GetProcessHeap(), 0, size);
    int status = 0;
    if (!buffer)
        return 2;
    for (int i = 1; i < argc; ++i)
        status |= wcsstr(argv[i], L"\\*\\") ? copy_in_folders(argv[i], buffer, size)
                                            : copy_reporting(argv[i], buffer, size);
    return status;
}
