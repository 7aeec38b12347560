// OLE and COM: identifiers, the interfaces the drop target and the shell link use, data
// transfer records, drop target registration and object creation.
//
// Interfaces are abstract classes whose virtual methods follow the documented vtable order.
// OLE calls a drop target on the thread that registered it.
#pragma once

#include <cstring>

#include "platform/WinTypes.h"

// Fields of 4, 2, 2 and 8 bytes pack into 16 with no padding, so two equal identifiers are equal
// byte for byte. The comparison below relies on that.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8);
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// Compares raw bytes, which works only while GUID has no padding; the size assertion above guards
// this.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }

// These identifiers differ only in Data1; the remaining fields are the same. Being inline, each is
// one object across the program, however many sources include the header.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDataObject = {
    0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersist = {
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDropTarget = {
    0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef WORD CLIPFORMAT;

// Zero and values already negative as an HRESULT pass through unchanged; a positive code keeps its
// low 16 bits under 0x80070000. For example 8 becomes 0x80070008, and 1411 (0x583) becomes
// 0x80070583. The argument is evaluated twice, so pass a plain value without side effects.
#define HRESULT_FROM_WIN32(e)                                                                      \
    ((HRESULT)(e) <= 0 ? ((HRESULT)(e)) : ((HRESULT)(((e)&0x0000FFFF) | 0x80070000)))
#define DV_E_FORMATETC ((HRESULT)0x80040064)
#define DV_E_LINDEX ((HRESULT)0x80040068)
#define DV_E_TYMED ((HRESULT)0x80040069)
#define DV_E_DVASPECT ((HRESULT)0x8004006B)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)

// ---- Clipboard formats, aspects, media, effects -----------------------------------------
#define CF_TEXT 1
#define CF_HDROP 15

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

// Separate bits: a FORMATETC may combine several to list the media it accepts, while a STGMEDIUM
// carries just the one in use.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

// Bits too, so a source can offer copy and move together as 3. The unsigned suffix matters because
// the scroll flag occupies the top bit.
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

#define CLSCTX_INPROC_SERVER 0x1u
#define STGM_READ 0x00000000u

#define DATADIR_GET 1

struct POINTL {
    LONG x;
    LONG y;
};

// Incomplete types are enough here, since the records and interfaces below only hold or pass
// pointers to them.
struct DVTARGETDEVICE;
struct IStream;
struct IStorage;
struct IAdviseSink;
struct IEnumFORMATETC;
struct IEnumSTATDATA;

// One requested or offered format. On 64-bit builds there is padding after cfFormat and at the
// end, so compare field by field rather than with memcmp.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

class IUnknown;
struct STGMEDIUM {
    DWORD tymed;
    // tymed decides which member is valid; reading another one would misinterpret the handle or
    // pointer.
    union {
        HBITMAP hBitmap;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// Checked for 64-bit only, because pointer size moves the offsets. cfFormat takes 2 bytes plus 6
// of padding, ptd ends at 16, three 4-byte fields end at 28, and 8-byte alignment rounds that up
// to 32.
static_assert(sizeof(FORMATETC) == 32 && offsetof(FORMATETC, ptd) == 8 &&
              offsetof(FORMATETC, dwAspect) == 16 && offsetof(FORMATETC, lindex) == 20 &&
              offsetof(FORMATETC, tymed) == 24);
static_assert(sizeof(STGMEDIUM) == 24 && offsetof(STGMEDIUM, hGlobal) == 8 &&
              offsetof(STGMEDIUM, pUnkForRelease) == 16);
#endif

// ---- Interfaces ---------------------------------------------------------------------------
class IUnknown {
public:
    // On success the caller receives a counted reference and must Release it. These three methods
    // fill the first vtable slots of every interface derived below, so their order must not
    // change.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Protected and non-virtual: deleting through an interface pointer does not compile, and the
    // destructor adds no vtable slot that would shift the methods of derived interfaces.
    ~IUnknown() = default;  // objects go away through Release
};

class IDataObject : public IUnknown {
public:
    // The object supplies the medium, and the caller frees it afterwards with ReleaseStgMedium.
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    // Unlike GetData, the caller provides the medium to be filled and keeps ownership of it.
    virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    // With release TRUE, a successful call hands the medium to the data object; otherwise the
    // caller still has to free it.
    virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium,
                                              BOOL release) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                              DWORD* connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) = 0;

protected:
    ~IDataObject() = default;
};

// A drag starts with DragEnter, continues with DragOver calls, and ends in either DragLeave or
// Drop, not both. State kept since DragEnter must therefore be cleared in both endings.
class IDropTarget : public IUnknown {
public:
    // effect works both ways: it arrives holding the effects the source allows and leaves holding
    // the one the target chose.
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                                DWORD* effect) = 0;
    // No data object is passed here, so a target that needs to know the content has to remember
    // what it found in DragEnter.
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                           DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

class IPersist : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) = 0;

protected:
    ~IPersist() = default;
};

class IPersistFile : public IPersist {
public:
    // Answers S_OK for unsaved changes and S_FALSE for none. Both count as success, so compare
    // with S_OK instead of testing SUCCEEDED.
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) = 0;

protected:
    ~IPersistFile() = default;
};

// ---- Calls ----------------------------------------------------------------------------------
// [ui] Counted per thread: S_OK the first time, S_FALSE after that.
PLATFORM_API HRESULT WINAPI OleInitialize(LPVOID reserved);
// Balances one successful OleInitialize on the same thread; an S_FALSE answer counts as successful
// and needs its own call.
PLATFORM_API void WINAPI OleUninitialize(void);
PLATFORM_API HRESULT WINAPI CoInitialize(LPVOID reserved);
PLATFORM_API void WINAPI CoUninitialize(void);

// [ui] The registration holds one reference on the target: AddRef here,
// Release at RevokeDragDrop or when the window is destroyed.
PLATFORM_API HRESULT WINAPI RegisterDragDrop(HWND hwnd, IDropTarget* target);
// Gives up the registration's reference, so the target may be destroyed during this call if nobody
// else holds one.
PLATFORM_API HRESULT WINAPI RevokeDragDrop(HWND hwnd);

// Releases through pUnkForRelease when it is set, else frees what the medium holds.
PLATFORM_API void WINAPI ReleaseStgMedium(STGMEDIUM* medium);

// [any] Knows CLSID_ShellLink (Shell.h); no aggregation.
PLATFORM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                                             REFIID iid, LPVOID* object);
