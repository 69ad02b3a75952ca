/* Host declarations of the Win32 subset Quorbell uses, written for our
 * simulated desktop (sim_desktop.h). Values of constants are the platform's,
 * since packages and tests depend on them; layouts are ours. */
#ifndef QUORBELL_HOST_WIN32_API_H
#define QUORBELL_HOST_WIN32_API_H

#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

/* BOOL is an int, so FALSE is 0 and any other value counts as true in a test. */
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
/* WPARAM is unsigned and LPARAM signed, both as wide as a pointer, so a handle or pointer fits in
   either. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char CHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef wchar_t WCHAR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;
typedef LONG *PLONG;
/* HANDLE is an untyped pointer, while HWND and HINSTANCE point to distinct incomplete structs, so
   neither converts to the other without a cast. */
typedef void *HANDLE;
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void *LPOVERLAPPED;
typedef void *LPSECURITY_ATTRIBUTES;

#define TRUE 1
#define FALSE 0

#define MAX_PATH 260

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
/* CREATE_ALWAYS and FILE_END are both 2, so only the argument's position tells them apart. */
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
/* INVALID_HANDLE_VALUE is -1 as a pointer, all bits set, so it differs from NULL. */
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define MOVEFILE_REPLACE_EXISTING 0x1u
/* INFINITE and WAIT_FAILED share the all-ones value; one is a timeout passed in, the other a
   result. */
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x0u
#define WAIT_FAILED 0xFFFFFFFFu

#define MB_OK 0x0u
#define MB_YESNO 0x4u
/* Button answers that MessageBoxA returns; the simulation picks IDNO or IDOK when no answer is
   queued. */
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_INITDIALOG 0x0110
#define WM_USER 0x0400
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define SPI_SETSCREENSAVEACTIVE 0x0011u
#define SPIF_UPDATEINIFILE 0x0001u

#define ICC_PROGRESS_CLASS 0x00000020u
/* The progress messages sit just above WM_USER: PBM_SETRANGE is 0x0401 and PBM_SETPOS 0x0402. */
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PROGRESS_CLASSA "msctls_progress32"

/* MAKEWORD(0x34, 0x12) is 0x1234, each part first cut to a byte. */
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
/* MAKELONG(0, 100) is 100 << 16 = 0x00640000; MAKELPARAM goes through DWORD, so a high word of
   0x8000 gives 0x80000000 and not a sign-extended negative LPARAM. */
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
/* LOWORD and HIWORD undo MAKELONG: for 0x00640000 they give 0 and 100. */
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xffff))
/* A resource number becomes a pointer value below 0x10000, used in place of a name string. */
#define MAKEINTRESOURCEA(i) ((LPSTR)(UINT_PTR)(WORD)(i))

struct POINT {
    LONG x, y;
};

struct RECT {
    LONG left, top, right, bottom;
};

/* Brace initialisation relies on this field order, as in MSG{window, message, wParam, lParam, 0,
   {0, 0}}. */
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG *LPMSG;

struct FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow;
    DWORD dwReserved0, dwReserved1;
    /* cFileName holds at most MAX_PATH chars including the terminator. */
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA *LPWIN32_FIND_DATAA;

struct INITCOMMONCONTROLSEX {
    /* dwSize must be sizeof(INITCOMMONCONTROLSEX) for the simulation to accept the call. */
    DWORD dwSize;
    DWORD dwICC;
};

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* kernel */
HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD attributes, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR path);
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
void WINAPI Sleep(DWORD milliseconds);
HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD attributes, HANDLE templateFile);
UINT WINAPI GetTempFileNameA(LPCSTR directory, LPCSTR prefix, UINT unique, LPSTR tempFileName);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL WINAPI ReleaseMutex(HANDLE mutex);

/* user */
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM initParam);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI GetDlgItem(HWND dialog, int id);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI GetWindowRect(HWND window, RECT *rect);
HWND WINAPI GetDesktopWindow(void);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL WINAPI TranslateMessage(const MSG *msg);
LRESULT WINAPI DispatchMessageA(const MSG *msg);
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

/* common controls */
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *init);

#endif
