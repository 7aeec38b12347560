// Drawing: device contexts, pens, brushes, bitmaps, fonts, text, lines and block transfers,
// done in software on pixel surfaces with the documented pixel rules of these calls.
// Every call may come from any thread: one internal lock (the drawing lock) serialises them.
// A window's drawing still belongs to the thread that created the window.
#pragma once

#include "platform/WinTypes.h"

// ---- Records --------------------------------------------------------------------------

struct BITMAP {
    LONG bmType;  // always 0
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;  // bytes of one row as the device stores it (word-aligned for 1 bit)
    WORD bmPlanes;      // 1
    WORD bmBitsPixel;   // 1 for monochrome, 32 for colour
    LPVOID bmBits;      // null: device bitmaps do not expose their memory
};
// 24 bytes on a 32-bit build, 32 on a 64-bit one (the pointer is naturally aligned).
static_assert(sizeof(BITMAP) == (sizeof(void*) == 8 ? 32 : 24));
static_assert(offsetof(BITMAP, bmWidth) == 4 && offsetof(BITMAP, bmHeight) == 8);
static_assert(offsetof(BITMAP, bmWidthBytes) == 12 && offsetof(BITMAP, bmPlanes) == 16);
static_assert(offsetof(BITMAP, bmBitsPixel) == 18 &&
              offsetof(BITMAP, bmBits) == (sizeof(void*) == 8 ? 24 : 20));

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // only x counts
    COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16 && offsetof(LOGPEN, lopnWidth) == 4 &&
              offsetof(LOGPEN, lopnColor) == 12);

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
static_assert(sizeof(LOGBRUSH) == 8 + sizeof(ULONG_PTR) && offsetof(LOGBRUSH, lbColor) == 4 &&
              offsetof(LOGBRUSH, lbHatch) == 8);

#define LF_FACESIZE 32
struct LOGFONTA {
    LONG lfHeight;  // < 0: character height (em) in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];  // need not be terminated within the 32 bytes
};
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfItalic) == 20 &&
              offsetof(LOGFONTA, lfPitchAndFamily) == 27 && offsetof(LOGFONTA, lfFaceName) == 28);

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICA) == 56 && offsetof(TEXTMETRICA, tmFirstChar) == 44 &&
              offsetof(TEXTMETRICA, tmCharSet) == 52);

// ---- Constants ------------------------------------------------------------------------

// Object types (GetCurrentObject, GetObjectType)
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Pen and brush styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Map modes (only MM_TEXT is drawn with; SetMapMode refuses the others)
#define MM_TEXT 1

// Raster operations
#define SRCCOPY ((DWORD)0x00CC0020)
#define SRCPAINT ((DWORD)0x00EE0086)
#define SRCAND ((DWORD)0x008800C6)
#define SRCINVERT ((DWORD)0x00660046)
#define NOTSRCCOPY ((DWORD)0x00330008)
#define DSTINVERT ((DWORD)0x00550009)
#define PATCOPY ((DWORD)0x00F00021)
#define BLACKNESS ((DWORD)0x00000042)
#define WHITENESS ((DWORD)0x00FF0062)

// DrawTextA format flags
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

// Font request values
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define SYMBOL_CHARSET 2
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

#define CLR_INVALID ((COLORREF)0xFFFFFFFF)

// ---- Device contexts ------------------------------------------------------------------

// [any; takes the drawing lock] A device context of the window's client area (null: the whole
// screen).
PLATFORM_API HDC GetDC(HWND hwnd);
// [any; takes the drawing lock] Frees a context from GetDC or BeginPaint; 1 when it was released.
PLATFORM_API int ReleaseDC(HWND hwnd, HDC hdc);
// [any; takes the drawing lock] A memory context holding GDI's 1x1 monochrome bitmap; null hdc:
// the screen's.
PLATFORM_API HDC CreateCompatibleDC(HDC hdc);
// [any; takes the drawing lock] Deletes a memory context; its selected objects become free again.
PLATFORM_API BOOL DeleteDC(HDC hdc);
// [any; takes the drawing lock] Puts an object into a context; answers the one it replaces, or
// null.
PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// [any; takes the drawing lock] Fails (FALSE) for a selected object, leaving it intact; stock
// objects stay.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
// [any; takes the drawing lock]
PLATFORM_API HGDIOBJ GetStockObject(int which);
// [any; takes the drawing lock]
PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// [any; takes the drawing lock]
PLATFORM_API DWORD GetObjectType(HGDIOBJ object);
// [any; takes the drawing lock] Copies at most size bytes of the object's record; null buffer: the
// size needed.
PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

// [any; takes the drawing lock]
PLATFORM_API int GetMapMode(HDC hdc);
// [any; takes the drawing lock]
PLATFORM_API int SetMapMode(HDC hdc, int mode);
// [any; takes the drawing lock]
PLATFORM_API BOOL DPtoLP(HDC hdc, LPPOINT points, int count);
// [any; takes the drawing lock]
PLATFORM_API int SetBkMode(HDC hdc, int mode);
// [any; takes the drawing lock]
PLATFORM_API int GetBkMode(HDC hdc);
// [any; takes the drawing lock]
PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color);
// [any; takes the drawing lock]
PLATFORM_API COLORREF GetBkColor(HDC hdc);
// [any; takes the drawing lock]
PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color);
// [any; takes the drawing lock]
PLATFORM_API COLORREF GetTextColor(HDC hdc);

// ---- Objects --------------------------------------------------------------------------

// [any; takes the drawing lock]
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
// [any; takes the drawing lock]
PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* pen);
// [any; takes the drawing lock]
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
// [any; takes the drawing lock]
PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// [any; takes the drawing lock] 1 plane of 1 bit (monochrome) or 32 bits (colour); bits may be
// null (black).
PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                  const void* bits);
// [any; takes the drawing lock] Colour, or monochrome when hdc is a memory context holding a
// monochrome bitmap.
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// [any; takes the drawing lock]
PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* font);
// [any; takes the drawing lock] A bitmap resource of the module, named by
// MAKEINTRESOURCEA(number).
PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// ---- Drawing --------------------------------------------------------------------------

// [any; takes the drawing lock]
PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
// [any; takes the drawing lock] Draws from the pen position up to, not including, (x, y).
PLATFORM_API BOOL LineTo(HDC hdc, int x, int y);
// [any; takes the drawing lock] Fills the rectangle, right column and bottom row excluded.
PLATFORM_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// [any; takes the drawing lock]
PLATFORM_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// [any; takes the drawing lock] CLR_INVALID outside the context's surface or visible area.
PLATFORM_API COLORREF GetPixel(HDC hdc, int x, int y);
// [any; takes the drawing lock]
PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                         DWORD rop);

// ---- Text (8-bit Windows-1252) ----------------------------------------------------------

// [any; takes the drawing lock] Answers the height of the text drawn, 0 on failure; count -1: up
// to the zero.
PLATFORM_API int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
// [any; takes the drawing lock]
PLATFORM_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
// [any; takes the drawing lock]
PLATFORM_API BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
