// Files and text dropped on the open reverb panel as a host shows it: the cursor answers the
// data, a drop is answered with the copy effect, and nothing in the panel or the effect
// changes (its controls decline every drop).
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "tests/editor/PanelHost.h"

namespace {

class PanelDrop : public PanelHost {
protected:
    std::vector<float> parameters() {
        std::vector<float> values;
        for (int32_t i = 0; i < 12; ++i) values.push_back(host.parameterValue(i));
        return values;
    }
    // Drags the data from outside the panel onto panel point (x, y) and drops it there.
    DesktopDragResult dropAt(IDataObject* data, LONG x, LONG y, DWORD keys) {
        const POINT path[] = {{windowX - 20, windowY - 20}, {windowX + x, windowY + y}};
        DesktopDragResult r{};
        EXPECT_EQ(
            DesktopDragAndDrop(data, path, 2, keys, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, &r),
            S_OK);
        return r;
    }
};

TEST_F(PanelDrop, FilesAndTextChangeNothingAndAnswerTheirEffects) {
    openEditor();
    const Capture before = capture();
    const std::vector<float> values = parameters();
    host.clearRequests();
    const LPCSTR files[] = {"/tmp/take1.wav", "/tmp/Hall.LNK", "/tmp/notes"};
    struct Case {
        const char* name;
        LPCSTR text;
        int fileCount;
        DWORD keys;
        DWORD hoverEffect;
        DWORD dropEffect;
    };
    const Case cases[] = {
        {"files", nullptr, 3, MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {"files with Ctrl", nullptr, 3, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {"text", "abc", 0, MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {"neither", nullptr, 0, MK_LBUTTON, DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    // Over a fader, the gate button, the diagram area and the bare panel.
    const POINT places[] = {{195, 100}, {40, 250}, {300, 250}, {470, 5}};
    for (const Case& c : cases)
        for (POINT p : places) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << p.x << "," << p.y);
            IDataObject* data =
                DesktopCreateDataObject(c.text, c.fileCount ? files : nullptr, c.fileCount, FALSE);
            const DesktopDragResult r = dropAt(data, p.x, p.y, c.keys);
            data->Release();
            EXPECT_NE(r.target, nullptr);
            EXPECT_EQ(r.lastEffect, c.hoverEffect);
            EXPECT_EQ(r.dropEffect, c.dropEffect);
            EXPECT_EQ(r.dropped, c.dropEffect != DROPEFFECT_NONE);
            idle();
        }
    const Capture after = capture();
    EXPECT_EQ(after.rgba, before.rgba);
    EXPECT_EQ(parameters(), values);
    for (int32_t code : requestCodes())
        EXPECT_TRUE(code != reqParameterChanged && code != reqEditStart && code != reqEditEnd)
            << code;
}

}  // namespace
