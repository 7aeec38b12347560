// The shell link object reading shortcut files written here in the documented layout,
// well-formed and broken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Shell.h"
#include "tests/support/ShortcutFile.h"

namespace {

using namespace linkfile;

// Passing -1 as the length makes the conversion include the terminator, so the buffer is one unit
// longer than the text and the last unit is dropped afterwards. For "ab" that is three units
// converted and two returned. This relies on the ANSI code page giving at most one unit per byte.
std::u16string wide(const std::string& ansi) {
    std::u16string w(ansi.size() + 1, u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, reinterpret_cast<WCHAR*>(w.data()),
                        static_cast<int>(w.size()));
    w.pop_back();
    return w;
}

// Each test works in its own temporary directory on one shell link object seen through two
// interfaces: file loads a shortcut, then link resolves it and reports its path. Tests call write,
// load, resolve and path in that order, and may load again to replace what the object holds.
class ShellLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/lrm-shelllink-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IShellLinkA, reinterpret_cast<void**>(&link))));
        // This hands out a second reference to the same object, which is why TearDown releases
        // both pointers.
        ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion has stopped SetUp halfway, so either pointer may
        // still be null.
        if (file) file->Release();
        if (link) link->Release();
        // rmdir removes only an empty directory, so the files go first. A name written twice is
        // listed twice; its second removal fails and the result is ignored.
        for (const std::string& p : created) std::remove(p.c_str());
        rmdir(dir.c_str());
    }
    // Writes bytes under a name given in UTF-8; answers the path.
    std::string write(const std::string& utf8Name, const Bytes& bytes) {
        const std::string path = dir + "/" + utf8Name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // An ASSERT cannot be used here because it returns without a value, so the failure is
        // recorded and the block below is skipped.
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        created.push_back(path);
        return path;
    }
    // Loads as the drop target does: an ANSI name converted to 16-bit units.
    HRESULT load(const std::string& ansiPath) {
        // The named string keeps the converted characters alive for the whole Load call, which
        // gets only a pointer to them.
        const std::u16string w = wide(ansiPath);
        return file->Load(reinterpret_cast<LPCOLESTR>(w.c_str()), STGM_READ);
    }
    std::string path() {
        // The preset text separates a GetPath that writes an empty string from one that leaves the
        // buffer alone: tests expecting "" fail in the second case.
        char out[1024] = "unchanged";
        link->GetPath(out, sizeof out, nullptr, SLGP_SHORTPATH);
        return out;
    }
    // With SLR_NO_UI the high word of the flags is a time limit in milliseconds, here 500, so a
    // target that cannot be found does not hold up the test.
    HRESULT resolve() { return link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | (500u << 16)); }

    std::string dir;
    std::vector<std::string> created;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
};

TEST_F(ShellLinkTest, ResolvesToAnExistingTargetWithOrWithoutAnItemList) {
    const std::string target = write("target.wav", Bytes{1, 2, 3});
    for (bool idList : {true, false}) {
        SCOPED_TRACE(idList);
        // The common suffix completes the local base path.
        const std::string lnk = write("a.lnk", makeLink({idList, true, dir + "/", "target.wav"}));
        // Both rounds use the same object and the same file name, so the second Load also has to
        // replace the state left by the first.
        ASSERT_EQ(load(lnk), S_OK);
        EXPECT_EQ(resolve(), S_OK);
        EXPECT_EQ(path(), target);  // the short form of a path is the path itself
    }
}

TEST_F(ShellLinkTest, NonAsciiNamesReachTheFileSystemAsUtf8) {
    // "café.wav" on disk; the shortcut holds 1252 bytes and is itself named "Ünï.lnk".
    const std::string target = write("caf\xC3\xA9.wav", Bytes{0});
    // The name passed to load has the single bytes DC and EF, while the file is created under the
    // two-byte forms C3 9C and C3 AF. Opening it works only if the name is converted on the way to
    // the file system.
    const std::string lnkAnsi = dir + "/\xDCn\xEF.lnk";
    write("\xC3\x9Cn\xC3\xAF.lnk", makeLink({true, true, dir + "/caf\xE9.wav", ""}));
    ASSERT_EQ(load(lnkAnsi), S_OK);
    EXPECT_EQ(resolve(), S_OK);
    // The path comes back in the ANSI code page, with E9 as one byte, although the file on disk is
    // named with C3 A9.
    EXPECT_EQ(path(), dir + "/caf\xE9.wav");
}

TEST_F(ShellLinkTest, MissingTargetLoadsButDoesNotResolve) {
    const std::string lnk =
        write("gone.lnk", makeLink({true, true, dir + "/no-such-file.wav", ""}));
    ASSERT_EQ(load(lnk), S_OK);
    EXPECT_TRUE(FAILED(resolve()));
    // A failed Resolve leaves the stored path readable, so a caller can still name the missing
    // file.
    EXPECT_EQ(path(), dir + "/no-such-file.wav");
    // Without a link-info block there is no target at all.
    ASSERT_EQ(load(write("bare.lnk", makeLink({true, false, "", ""}))), S_OK);
    EXPECT_TRUE(FAILED(resolve()));
    // The path from gone.lnk must not survive this second load.
    EXPECT_EQ(path(), "");
}

TEST_F(ShellLinkTest, BrokenShortcutsAreRefusedWithoutReadingPastTheirBytes) {
    write("target.wav", Bytes{0});
    // This shortcut is valid and its target exists, so each refusal below comes from the one
    // change made to a fresh copy.
    const Bytes good = makeLink({true, true, dir + "/target.wav", ""});
    // The base path starts after the 0x1C header bytes of the link info and the volume identifier.
    const size_t base = linkInfoAt + 0x1C + volumeIdSize;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> breakIt;
    };
    const Case cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"header cut short", [](Bytes& b) { b.resize(0x30); }},
        {"wrong header size", [](Bytes& b) { put32(b, 0, 0x4D); }},
        {"wrong class identifier", [](Bytes& b) { b[4] ^= 0xFF; }},
        {"item list longer than the file", [](Bytes& b) { put16(b, headerSize, 0xFFFF); }},
        {"file ends inside the link info", [](Bytes& b) { b.resize(linkInfoAt + 0x20); }},
        {"link info larger than the file", [](Bytes& b) { put32(b, linkInfoAt, 0x7FFFFFF0); }},
        {"link info smaller than its header", [](Bytes& b) { put32(b, linkInfoAt, 0x10); }},
        {"link info header past its end",
         [](Bytes& b) { put32(b, linkInfoAt + 4, get32(b, linkInfoAt) + 1); }},
        {"base path offset past the link info",
         [](Bytes& b) { put32(b, linkInfoAt + 16, get32(b, linkInfoAt)); }},
        {"base path not terminated inside the link info",
         [base](Bytes& b) {
             // The size counts from linkInfoAt, so the block now ends three bytes into the base
             // path, before its terminator.
             put32(b, linkInfoAt, static_cast<uint32_t>(base - linkInfoAt + 3));
             // The suffix offset would now point beyond the shortened block. Clearing it leaves
             // the unterminated base path as the reason for the refusal.
             put32(b, linkInfoAt + 24, 0);
         }},
        {"volume identifier larger than the link info",
         [](Bytes& b) { put32(b, linkInfoAt + 0x1C, 0x10000); }},
        {"suffix offset past the link info", [](Bytes& b) { put32(b, linkInfoAt + 24, 0xFFFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.breakIt(b);
        const std::string lnk = write("broken.lnk", b);
        EXPECT_TRUE(FAILED(load(lnk)));
        EXPECT_TRUE(FAILED(resolve()));  // nothing stale from an earlier load
        EXPECT_EQ(path(), "");
    }
    EXPECT_TRUE(FAILED(load(dir + "/does-not-exist.lnk")));
}

TEST(ShellLinkObjectTest, InterfacesShareOneIdentityAndUnknownClassesAreRefused) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    IPersistFile* persist = nullptr;
    // COM requires that asking any interface of an object for IUnknown gives the same pointer,
    // which is how callers compare objects. The round trip through IPersistFile checks that.
    ASSERT_EQ(unknown->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, unknown);
    // A non-null start value shows that a failed query clears the output pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(unknown->QueryInterface(IID_IDropTarget, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    again->Release();
    persist->Release();
    // Three references were taken, one by creation and two by queries. The two releases above
    // leave one, so this last one must report zero, which also shows that the interfaces share a
    // count.
    EXPECT_EQ(unknown->Release(), 0u);

    void* object = reinterpret_cast<void*>(1);
    // An interface identifier stands in as a class identifier that has no class registered.
    EXPECT_EQ(
        CoCreateInstance(IID_IDropTarget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
