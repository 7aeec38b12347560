// The value display: its text (formatters and the default number), the box, edges, shadow and
// alignment read from captured pixels, the hidden style and the setters' repaint marks.
#include <cstdio>
#include <functional>

#include "EditorFixture.h"
#include "editor/GuiValueDisplay.h"

namespace {

constexpr GuiColor fill{10, 200, 10, 0};
constexpr GuiColor outline{200, 200, 0, 0};
constexpr GuiColor ink{255, 255, 255, 0};
constexpr GuiColor shadow{255, 0, 0, 0};
constexpr Rgb rgb(GuiColor c) { return Rgb{c.red, c.green, c.blue}; }
constexpr GuiRect box{100, 100, 160, 120};

class ValueDisplay : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        start(1000);
    }
    GuiValueDisplay* addBox(const GuiRect& r, int32_t style = 0) {
        auto* d = editor->add(new GuiValueDisplay(r, nullptr, style));
        d->setFillColor(fill);
        d->setOutlineColor(outline);
        d->setTextColor(ink);
        return d;
    }
    // The pixels of r as one string of colours, to compare two paints.
    std::vector<Rgb> pixelsOf(const GuiRect& r, int dx = 0) {
        std::vector<Rgb> out;
        pixelAt(0, 0);
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) {
                const uint8_t* p = &capture[(static_cast<size_t>(y) * captureWidth + x + dx) * 4];
                out.push_back(Rgb{p[0], p[1], p[2]});
            }
        return out;
    }
    // Columns inside r's edges that hold a pixel of the kind somewhere: first and last, or
    // -1. Text is smoothed, so its pixels are told by their colour's character: the white ink
    // is the only colour with much blue, the shadow the only one red above all.
    enum Kind { inkPixel, shadowPixel };
    std::pair<int, int> columnsOf(Kind kind, const GuiRect& r) {
        int first = -1, last = -1;
        pixelAt(0, 0);
        for (int x = r.left + 1; x < r.right; ++x)
            for (int y = r.top + 1; y < r.bottom; ++y) {
                const uint8_t* p = &capture[(static_cast<size_t>(y) * captureWidth + x) * 4];
                const bool match =
                    kind == inkPixel ? p[2] > 100 : p[0] > 150 && p[1] < 150 && p[2] < 60;
                if (!match) continue;
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

int plainCalls = 0;
int dataCalls = 0;
void writeText(float, char* text) {
    ++plainCalls;
    std::snprintf(text, 256, "%s", "0.50");
}
void writeWithData(float value, char* text, void* data) {
    ++dataCalls;
    std::snprintf(text, 256, "%s", static_cast<const char*>(data));
    (void)value;
}

TEST_F(ValueDisplay, TextComesFromTheFormatterWithDataThenThePlainOneThenTheNumber) {
    // Without formatters 0.5 reads "0.50": the same pixels as a formatter writing that text.
    GuiValueDisplay* number = addBox(box);
    number->setValue(0.5f);
    GuiValueDisplay* formatted = addBox(GuiRect{200, 100, 260, 120});
    formatted->setValue(0.7f);
    formatted->setFormatter(writeText);
    idleOnce();
    EXPECT_EQ(pixelsOf(box), pixelsOf(box, 100));
    EXPECT_NE(columnsOf(inkPixel, box).first, -1) << "some text shows";
    // With both formatters only the one with data is called, with its data.
    char text[] = "0.50";
    formatted->setFormatterWithData(writeWithData, text);
    plainCalls = dataCalls = 0;
    formatted->setValue(0.9f);
    idleOnce();
    EXPECT_EQ(plainCalls, 0);
    EXPECT_EQ(dataCalls, 1);
    EXPECT_EQ(pixelsOf(box), pixelsOf(box, 100));
    // 1 reads "1.00", which differs from "0.50".
    number->setValue(1.0f);
    idleOnce();
    EXPECT_NE(pixelsOf(box), pixelsOf(box, 100));
}

TEST_F(ValueDisplay, BoxOutlineAndTheTwoColourEdges) {
    struct Case {
        int32_t style;
        Rgb topLeft;      // the left and top edges
        Rgb bottomRight;  // the right and bottom edges
    };
    const Case cases[] = {
        {0, rgb(outline), rgb(outline)},
        {edgeFillTopLeft, rgb(fill), rgb(outline)},
        {edgeOutlineTopLeft, rgb(outline), rgb(fill)},
        {edgeFillTopLeft | edgeOutlineTopLeft, rgb(fill), rgb(outline)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        GuiValueDisplay* d = addBox(box, c.style | displayNoText);
        idleOnce();
        EXPECT_EQ(pixelAt(box.left + 5, box.top + 5), rgb(fill));
        EXPECT_EQ(pixelAt(box.left, box.top + 10), c.topLeft);
        EXPECT_EQ(pixelAt(box.left + 10, box.top), c.topLeft);
        EXPECT_EQ(pixelAt(box.right, box.top + 10), c.bottomRight);
        EXPECT_EQ(pixelAt(box.left + 10, box.bottom), c.bottomRight);
        // The first colour's lines reach the top-right and bottom-left corners.
        EXPECT_EQ(pixelAt(box.right, box.top), c.topLeft);
        EXPECT_EQ(pixelAt(box.left, box.bottom), c.topLeft);
        EXPECT_EQ(pixelAt(box.right, box.bottom), c.bottomRight);
        editor->openFrame()->removeChild(d, true);
        editor->repaintAll();
    }
    // A bitmap replaces the box; transparent drawing without one leaves the backdrop.
    GuiBitmap* track = bitmap(bitmapTrack);
    GuiValueDisplay* onBitmap = addBox(GuiRect{300, 100, 336, 114}, displayNoText);
    onBitmap->setBackground(track);
    track->release();
    GuiValueDisplay* seeThrough = addBox(GuiRect{300, 150, 336, 164}, displayNoText);
    seeThrough->setTransparentDrawing(true);
    idleOnce();
    EXPECT_EQ(pixelAt(300, 100), trackColor);
    EXPECT_EQ(pixelAt(310, 107), trackColor);
    EXPECT_EQ(pixelAt(300, 150), backdropColor);
    EXPECT_EQ(pixelAt(310, 157), backdropColor);
}

TEST_F(ValueDisplay, AlignmentAndShadow) {
    const GuiRect wide{100, 100, 300, 120};
    GuiValueDisplay* d = addBox(wide);
    std::pair<int, int> seen[3];
    for (GuiTextAlign align : {alignLeft, alignCenter, alignRight}) {
        d->setTextAlign(align);
        idleOnce();
        seen[align] = columnsOf(inkPixel, wide);
    }
    EXPECT_LT(seen[alignLeft].first, seen[alignCenter].first);
    EXPECT_LT(seen[alignCenter].first, seen[alignRight].first);
    EXPECT_LT(seen[alignLeft].first - wide.left, 20);
    EXPECT_LT(wide.right - seen[alignRight].second, 20);
    // The shadow is the same text one pixel right and down, under the main text.
    d->setTextAlign(alignLeft);
    d->setShadowInk(shadow);
    d->setDisplayStyle(displayShadow);
    idleOnce();
    const auto text = columnsOf(inkPixel, wide);
    const auto shade = columnsOf(shadowPixel, wide);
    EXPECT_EQ(text, seen[alignLeft]);
    EXPECT_EQ(shade.second, text.second + 1);
    // Right aligned too: the shadow's rectangle moves as a whole, its right edge included.
    d->setTextAlign(alignRight);
    idleOnce();
    EXPECT_EQ(columnsOf(shadowPixel, wide).second, columnsOf(inkPixel, wide).second + 1);
}

TEST_F(ValueDisplay, HiddenPaintsNothingButClearsItsMarks) {
    auto* d = new GuiValueDisplay(box, nullptr, displayHidden);
    EXPECT_FALSE(d->needsPaint()) << "built hidden, nothing to paint";
    editor->add(d);
    d->setValue(0.3f);
    EXPECT_TRUE(d->needsPaint());
    idleOnce();
    EXPECT_FALSE(d->needsPaint());
    EXPECT_EQ(pixelAt(box.left + 5, box.top + 5), backdropColor);
    EXPECT_EQ(pixelAt(box.left, box.top), backdropColor);
}

TEST_F(ValueDisplay, SettersMarkForRepaintOnlyOnARealChange) {
    struct Case {
        const char* name;
        std::function<void(GuiValueDisplay&)> same;
        std::function<void(GuiValueDisplay&)> changed;  // null: this setter never marks
    };
    const Case cases[] = {
        {"font", [](auto& d) { d.setFontId(fontArial12); },
         [](auto& d) { d.setFontId(fontSmall10); }},
        {"text colour",
         [](auto& d) {
             d.setTextColor(GuiColor{255, 255, 255, 99});
         },
         [](auto& d) {
             d.setTextColor(GuiColor{255, 255, 254, 0});
         }},
        {"fill",
         [](auto& d) {
             d.setFillColor(GuiColor{0, 0, 0, 7});
         },
         [](auto& d) {
             d.setFillColor(GuiColor{1, 0, 0, 0});
         }},
        {"outline",
         [](auto& d) {
             d.setOutlineColor(GuiColor{0, 0, 0, 1});
         },
         [](auto& d) {
             d.setOutlineColor(GuiColor{0, 2, 0, 0});
         }},
        {"shadow",
         [](auto& d) {
             d.setShadowInk(GuiColor{255, 0, 0, 3});
         },
         [](auto& d) {
             d.setShadowInk(GuiColor{0, 0, 3, 0});
         }},
        {"align", [](auto& d) { d.setTextAlign(alignCenter); },
         [](auto& d) { d.setTextAlign(alignRight); }},
        {"style", [](auto& d) { d.setDisplayStyle(0); },
         [](auto& d) { d.setDisplayStyle(displayShadow); }},
        {"font style", [](auto& d) { d.setFontStyle(0); },
         [](auto& d) { d.setFontStyle(styleBold); }},
        {"offset",
         [](auto& d) {
             d.setBackgroundOffset(GuiPoint{3, 3});
         },
         nullptr},
        {"formatter", [](auto& d) { d.setFormatter(writeText); }, nullptr},
        {"formatter with data",
         [](auto& d) { d.setFormatterWithData(writeWithData, const_cast<char*>("x")); }, nullptr},
        {"transparent text", [](auto& d) { d.setTransparentText(false); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh from construction: all at their initial values.
        auto* d = new GuiValueDisplay(box, nullptr, 0);
        d->paint(nullptr);
        ASSERT_FALSE(d->needsPaint());
        c.same(*d);
        EXPECT_FALSE(d->needsPaint());
        if (c.changed) {
            c.changed(*d);
            EXPECT_TRUE(d->needsPaint());
        }
        d->release();
    }
}

}  // namespace
