// Draws the editor's eight panel bitmaps and writes them as BMP files into a folder:
//   lrm_panel_art <folder>
// The pictures are drawn with the platform layer's own drawing calls, then stored with a
// palette of 256 colours (the diagram in black and white). The files it writes are kept in
// resources/ and listed in resources.list; run it again only to change the artwork.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Gdi.h"

namespace {

// ---- Artwork numbers --------------------------------------------------------------------

constexpr int panelWidth = 479, panelHeight = 292;
constexpr int trackWidth = 36, trackHeight = 185;
constexpr int boxWidth = 36, boxHeight = 14;
constexpr int gateWidth = 32, gateHeight = 36;
constexpr int handleWidth = 22, handleHeight = 30;
constexpr int firstFaderX = 20, faderPitch = 40, faderTop = 20, faderCount = 11;
constexpr int valueBoxTop = 204;
constexpr RECT gateButton{377, 249, 409, 267};
constexpr RECT gateFrame{344, 238, 470, 278};
constexpr RECT logoArea{0, 230, 337, 280};

const char* const shortNames[faderCount] = {"Pre-Dly", "HPF",     "LPF",  "Size",   "Decay", "Damp",
                                            "Stereo",  "Wet/Dry", "Sens", "Thresh", "Fade"};

// ---- A picture being drawn --------------------------------------------------------------

class Picture {
public:
    Picture(int w, int h) : width(w), height(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // A vertical gradient from top colour to bottom colour.
    void gradient(RECT r, COLORREF top, COLORREF bottom) {
        const int h = std::max(1, static_cast<int>(r.bottom - r.top - 1));
        for (int y = r.top; y < r.bottom; ++y) {
            const int t = y - r.top;
            auto mix = [&](int a, int b) { return (a * (h - t) + b * t + h / 2) / h; };
            fill(RECT{r.left, y, r.right, y + 1},
                 RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                     mix(GetBValue(top), GetBValue(bottom))));
        }
    }
    void line(int x0, int y0, int x1, int y1, COLORREF c) {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ o = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SetPixel(dc, x1, y1, c);  // include the end point
        SelectObject(dc, o);
        DeleteObject(pen);
    }
    void frame(RECT r, COLORREF c) {
        line(r.left, r.top, r.right - 1, r.top, c);
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1, c);
        line(r.right - 1, r.bottom - 1, r.left, r.bottom - 1, c);
        line(r.left, r.bottom - 1, r.left, r.top, c);
    }
    // A sunken (or raised) edge: dark on top and left, light on bottom and right.
    void bevel(RECT r, COLORREF dark, COLORREF light) {
        line(r.left, r.top, r.right - 1, r.top, dark);
        line(r.left, r.top, r.left, r.bottom - 1, dark);
        line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, light);
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1, light);
    }
    // The panel's proportional face at a height and weight; the caller deletes it.
    static HFONT font(const char* face, int height, int weight) {
        LOGFONTA l{};
        l.lfHeight = height;
        l.lfWeight = weight;
        l.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::strncpy(l.lfFaceName, face, LF_FACESIZE - 1);
        return CreateFontIndirectA(&l);
    }
    void text(const char* s, RECT r, COLORREF c, const char* face, int height, int weight,
              UINT align) {
        HFONT f = font(face, height, weight);
        HGDIOBJ o = SelectObject(dc, f);
        SetTextColor(dc, c);
        DrawTextA(dc, s, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
        SelectObject(dc, o);
        DeleteObject(f);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }

    const int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// ---- BMP writing ------------------------------------------------------------------------

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
}

// The picture's colours: exact when there are 256 or fewer, else the 256 most frequent with
// every other colour mapped to the nearest of them.
std::vector<COLORREF> choosePalette(const Picture& p) {
    std::map<COLORREF, int> counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) ++counts[p.at(x, y)];
    std::vector<std::pair<int, COLORREF>> byCount;
    for (auto [c, n] : counts) byCount.emplace_back(-n, c);
    std::sort(byCount.begin(), byCount.end());
    std::vector<COLORREF> palette;
    for (size_t i = 0; i < byCount.size() && i < 256; ++i) palette.push_back(byCount[i].second);
    std::sort(palette.begin(), palette.end());
    return palette;
}

int nearest(const std::vector<COLORREF>& palette, COLORREF c) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = GetRValue(palette[i]) - GetRValue(c),
                   dg = GetGValue(palette[i]) - GetGValue(c),
                   db = GetBValue(palette[i]) - GetBValue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Writes the picture as a bottom-up palette BMP of 8 bits, or of 1 bit (black and white).
bool writeBmp(const Picture& p, const std::string& path, bool mono) {
    const std::vector<COLORREF> palette =
        mono ? std::vector<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 255)} : choosePalette(p);
    const int bits = mono ? 1 : 8;
    const uint32_t colours = mono ? 2 : 256;
    const uint32_t stride = ((p.width * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + colours * 4;
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    put32(f, offset + stride * p.height);
    put32(f, 0);
    put32(f, offset);
    put32(f, 40);
    put32(f, p.width);
    put32(f, p.height);
    put16(f, 1);
    put16(f, bits);
    put32(f, 0);
    put32(f, stride * p.height);
    put32(f, 2835);
    put32(f, 2835);
    put32(f, colours);
    put32(f, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        const COLORREF c = i < palette.size() ? palette[i] : RGB(0, 0, 0);
        f.push_back(GetBValue(c));
        f.push_back(GetGValue(c));
        f.push_back(GetRValue(c));
        f.push_back(0);
    }
    std::map<COLORREF, int> index;
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const COLORREF c = p.at(x, y);
            if (mono) {
                const bool light = GetRValue(c) + GetGValue(c) + GetBValue(c) >= 383;
                if (light) row[x / 8] |= 0x80 >> (x % 8);
                continue;
            }
            auto it = index.find(c);
            if (it == index.end()) it = index.emplace(c, nearest(palette, c)).first;
            row[x] = static_cast<uint8_t>(it->second);
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

// ---- The pictures -----------------------------------------------------------------------

constexpr COLORREF panelTop = RGB(74, 78, 86), panelBottom = RGB(46, 49, 56);
constexpr COLORREF engraving = RGB(196, 200, 206);
constexpr COLORREF shadow = RGB(24, 25, 29), highlight = RGB(112, 117, 126);
constexpr COLORREF slotFloor = RGB(30, 31, 35);

// A caption must stay inside the box it was drawn for; the generator refuses art that
// would clip one, so a font change cannot cut a word off unnoticed.
bool captionsFit = true;

SIZE textExtent(Picture& p, const char* s, const char* face, int height, int weight) {
    HFONT f = Picture::font(face, height, weight);
    HGDIOBJ o = SelectObject(p.dc, f);
    SIZE size{};
    GetTextExtentPoint32A(p.dc, s, static_cast<int>(std::strlen(s)), &size);
    SelectObject(p.dc, o);
    DeleteObject(f);
    return size;
}

void fitCaption(Picture& p, const char* s, RECT r, const char* face, int height, int weight) {
    const SIZE size = textExtent(p, s, face, height, weight);
    if (size.cx > r.right - r.left || size.cy > r.bottom - r.top) {
        std::fprintf(stderr, "lrm_panel_art: \"%s\" (%ld x %ld) does not fit its %ld x %ld box\n",
                     s, static_cast<long>(size.cx), static_cast<long>(size.cy),
                     static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
        captionsFit = false;
    }
}

void caption(Picture& p, const char* s, RECT r, COLORREF c, const char* face, int height,
             int weight, UINT align) {
    fitCaption(p, s, r, face, height, weight);
    p.text(s, r, c, face, height, weight, align);
}

void drawPanel(Picture& p) {
    p.gradient(RECT{0, 0, panelWidth, panelHeight}, panelTop, panelBottom);
    p.bevel(RECT{0, 0, panelWidth, panelHeight}, highlight, shadow);  // raised outer edge
    for (int i = 0; i < faderCount; ++i) {
        const int x = firstFaderX + i * faderPitch;
        // One recessed slot per fader, one pixel around its track and value box, so two
        // pixels of panel stay between neighbours and each slot reads on its own.
        const RECT slot{x - 1, faderTop - 1, x + trackWidth + 1, valueBoxTop + boxHeight + 1};
        p.fill(slot, slotFloor);
        p.bevel(slot, shadow, highlight);
        p.fill(RECT{x, valueBoxTop, x + boxWidth, valueBoxTop + boxHeight}, RGB(0, 0, 0));
        caption(p, shortNames[i],
                RECT{x - 2, valueBoxTop + boxHeight + 2, x + trackWidth + 2,
                     valueBoxTop + boxHeight + 13},
                engraving, "Small Fonts", 10, FW_NORMAL, DT_CENTER);
    }
    // Group captions above the slots, a rule either side: the room, the mix, the gate.
    const struct {
        int first, last;
        const char* caption;
    } groups[] = {{0, 5, "REVERB"}, {6, 7, "MIX"}, {8, 10, "GATE"}};
    for (const auto& g : groups) {
        const int left = firstFaderX + g.first * faderPitch - 1,
                  right = firstFaderX + g.last * faderPitch + trackWidth + 1;
        const int w = textExtent(p, g.caption, "Small Fonts", 10, FW_BOLD).cx;
        const int mid = (left + right) / 2;
        p.line(left, 10, mid - w / 2 - 5, 10, highlight);
        p.line(mid + w / 2 + 5, 10, right - 1, 10, highlight);
        p.line(left, 10, left, 14, highlight);
        p.line(right - 1, 10, right - 1, 14, highlight);
        caption(p, g.caption, RECT{left, 3, right, 17}, engraving, "Small Fonts", 10, FW_BOLD,
                DT_CENTER);
    }
    // Logo area, lower left; a click there shows the signal flow.
    caption(p, "Lirandomere", RECT{16, 242, 150, 264}, RGB(230, 232, 236), "Arial", -20, FW_BOLD,
            DT_LEFT);
    caption(p, "by Hollowmar", RECT{150, 247, 330, 263}, engraving, "Arial", -11, FW_NORMAL,
            DT_LEFT);
    caption(p, "STEREO REVERB  -  click here for the signal flow", RECT{16, 264, 330, 276},
            RGB(150, 154, 162), "Small Fonts", 10, FW_NORMAL, DT_LEFT);
    // Gate area, lower right: frame, button well and caption.
    p.bevel(gateFrame, shadow, highlight);
    p.bevel(RECT{gateFrame.left + 1, gateFrame.top + 1, gateFrame.right - 1, gateFrame.bottom - 1},
            highlight, shadow);
    p.fill(
        RECT{gateButton.left - 1, gateButton.top - 1, gateButton.right + 1, gateButton.bottom + 1},
        shadow);
    caption(
        p, "Gate",
        RECT{gateButton.right + 8, gateButton.top - 2, gateFrame.right - 4, gateButton.bottom + 2},
        engraving, "Arial", -12, FW_BOLD, DT_LEFT);
}

void drawTrack(Picture& p) {
    // The floor of the slot, with its own sunken edge so the fader reads as set into the panel.
    p.fill(RECT{0, 0, trackWidth, trackHeight}, RGB(34, 35, 40));
    p.bevel(RECT{0, 0, trackWidth, trackHeight}, RGB(16, 16, 19), RGB(58, 61, 68));
    // Scale marks every tenth of the handle's travel, symmetric about the handle's centre
    // line (the handle stands 8 pixels in and is 22 wide).
    const int centre2 = 2 * 8 + handleWidth - 1;  // twice the centre column
    for (int i = 0; i <= 10; ++i) {
        const int y = 4 + handleHeight / 2 + (trackHeight - handleHeight - 8) * i / 10;
        const int len = i % 5 == 0 ? 6 : 3;
        p.line(3, y, 3 + len, y, RGB(120, 124, 132));
        p.line(centre2 - 3 - len, y, centre2 - 3, y, RGB(120, 124, 132));
    }
    // The groove, under the handle's centre.
    const int grooveLeft = (centre2 - 3) / 2;
    p.fill(RECT{grooveLeft, 6, grooveLeft + 4, trackHeight - 6}, RGB(8, 8, 10));
    p.line(grooveLeft + 4, 6, grooveLeft + 4, trackHeight - 7, RGB(70, 73, 80));
}

void drawValueBox(Picture& p) {
    p.fill(RECT{0, 0, boxWidth, boxHeight}, RGB(0, 0, 0));
    p.frame(RECT{0, 0, boxWidth, boxHeight}, RGB(86, 90, 98));
}

void drawGate(Picture& p) {
    for (int state = 0; state < 2; ++state) {
        const int top = state * (gateHeight / 2);
        const RECT face{0, top, gateWidth, top + gateHeight / 2};
        p.gradient(face, RGB(120, 124, 132), RGB(78, 81, 88));
        if (state)
            p.bevel(face, RGB(40, 42, 46), RGB(170, 174, 182));  // pressed in
        else
            p.bevel(face, RGB(170, 174, 182), RGB(40, 42, 46));
        const COLORREF led = state ? RGB(255, 64, 40) : RGB(90, 30, 26);
        p.fill(RECT{4, top + 6, 8, top + 12}, led);
        p.frame(RECT{3, top + 5, 9, top + 13}, RGB(30, 30, 32));
        caption(p, state ? "ON" : "OFF", RECT{10, top + 2, gateWidth - 2, top + 16},
                state ? RGB(250, 250, 250) : RGB(36, 38, 42), "Small Fonts", 10, FW_NORMAL,
                DT_CENTER);
    }
}

void drawHandle(Picture& p, COLORREF light, COLORREF dark) {
    p.gradient(RECT{0, 0, handleWidth, handleHeight}, light, dark);
    p.bevel(RECT{0, 0, handleWidth, handleHeight}, RGB(240, 240, 240), RGB(20, 20, 20));
    // Grip lines and the centre mark.
    for (int y : {9, 12, 18, 21}) p.line(3, y, handleWidth - 4, y, dark);
    p.line(1, handleHeight / 2, handleWidth - 2, handleHeight / 2, RGB(10, 10, 10));
}

// The signal flow, black on white, in the order the engine runs each channel: cross-feed of
// the other input, high-pass, low-pass, pre-delay, the tank, the gate's dynamic gain, then
// the wet/dry sum; the level detection reads both raw inputs and drives both gains.
void drawDiagram(Picture& p) {
    const COLORREF ink = RGB(0, 0, 0);
    const char* const face = "Arial";
    p.fill(RECT{0, 0, panelWidth, panelHeight}, RGB(255, 255, 255));
    p.frame(RECT{0, 0, panelWidth, panelHeight}, ink);
    p.frame(RECT{2, 2, panelWidth - 2, panelHeight - 2}, ink);
    caption(p, "Lirandomere signal flow", RECT{10, 7, 469, 25}, ink, face, -14, FW_BOLD, DT_CENTER);
    caption(p, "click anywhere to close", RECT{10, 268, 469, 284}, ink, "Small Fonts", 10,
            FW_NORMAL, DT_CENTER);
    auto box = [&](int x, int y, int w, int h, const char* label) {
        p.frame(RECT{x, y, x + w, y + h}, ink);
        caption(p, label, RECT{x + 2, y + 1, x + w - 2, y + h - 1}, ink, face, -11, FW_NORMAL,
                DT_CENTER);
    };
    auto arrowHead = [&](int x, int y, int dx, int dy) {  // pointing along (dx, dy), a unit step
        p.line(x - 3 * dx - 3 * dy, y - 3 * dy - 3 * dx, x, y, ink);
        p.line(x - 3 * dx + 3 * dy, y - 3 * dy + 3 * dx, x, y, ink);
    };
    auto arrow = [&](int x0, int y, int x1) {
        p.line(x0, y, x1, y, ink);
        arrowHead(x1, y, 1, 0);
    };
    auto sum = [&](int cx, int cy) {
        p.frame(RECT{cx - 6, cy - 6, cx + 7, cy + 7}, ink);
        p.line(cx - 3, cy, cx + 3, cy, ink);
        p.line(cx, cy - 3, cx, cy + 3, ink);
    };
    auto dot = [&](int cx, int cy) { p.fill(RECT{cx - 1, cy - 1, cx + 2, cy + 2}, ink); };
    auto small = [&](const char* s, RECT r, UINT align) {
        caption(p, s, r, ink, "Small Fonts", 10, FW_NORMAL, align);
    };

    // Columns, left to right.
    constexpr int tapDetect = 34, tapCross = 46, crossSum = 74;
    constexpr int hpf = 90, lpf = 136, preDelay = 182, tank = 252, gain = 336, wetDry = 418;
    constexpr int stageW = 38, preDelayW = 58, tankW = 70, gainW = 56;
    const struct {
        int mid;
        const char* in;
        const char* out;
        int away;  // -1: the dry path runs above, +1: below
    } channels[] = {{72, "In L", "Out L", -1}, {208, "In R", "Out R", +1}};
    for (const auto& ch : channels) {
        const int top = ch.mid - 11;
        caption(p, ch.in, RECT{8, top, 34, top + 22}, ink, face, -11, FW_BOLD, DT_LEFT);
        p.line(28, ch.mid, crossSum - 6, ch.mid, ink);
        arrowHead(crossSum - 7, ch.mid, 1, 0);
        dot(tapDetect, ch.mid);
        dot(tapCross, ch.mid);
        sum(crossSum, ch.mid);
        arrow(crossSum + 7, ch.mid, hpf - 1);
        box(hpf, top, stageW, 22, "HPF");
        arrow(hpf + stageW, ch.mid, lpf - 1);
        box(lpf, top, stageW, 22, "LPF");
        arrow(lpf + stageW, ch.mid, preDelay - 1);
        box(preDelay, top, preDelayW, 22, "Pre-Delay");
        arrow(preDelay + preDelayW, ch.mid, tank - 1);
        box(tank, top, tankW, 22, "Reverb");
        small("8 comb, 4 all-pass",
              RECT{tank - 14, ch.away < 0 ? top - 13 : top + 23, tank + tankW + 14,
                   ch.away < 0 ? top - 1 : top + 35},
              DT_CENTER);
        arrow(tank + tankW, ch.mid, gain - 1);
        box(gain, top, gainW, 22, "Dyn. Gain");
        arrow(gain + gainW, ch.mid, wetDry - 7);
        small("wet", RECT{gain + gainW + 2, ch.mid - 12, wetDry - 8, ch.mid - 1}, DT_CENTER);
        sum(wetDry, ch.mid);
        arrow(wetDry + 7, ch.mid, 440);
        caption(p, ch.out, RECT{442, top, 476, top + 22}, ink, face, -11, FW_BOLD, DT_LEFT);
        // The dry path: the raw input around everything into the wet/dry sum.
        const int dryY = ch.mid + ch.away * 34;
        p.line(tapDetect, ch.mid, tapDetect, dryY, ink);
        p.line(tapDetect, dryY, wetDry, dryY, ink);
        p.line(wetDry, dryY, wetDry, ch.mid - ch.away * -7, ink);
        arrowHead(wetDry, ch.mid - ch.away * -7, 0, -ch.away);
        small("dry",
              RECT{hpf, ch.away < 0 ? dryY - 12 : dryY + 1, hpf + stageW,
                   ch.away < 0 ? dryY - 1 : dryY + 12},
              DT_LEFT);
        small("Wet/Dry",
              RECT{wetDry + 4, ch.away < 0 ? ch.mid - 30 : ch.mid + 12, 476,
                   ch.away < 0 ? ch.mid - 18 : ch.mid + 24},
              DT_LEFT);
    }
    const int midL = channels[0].mid, midR = channels[1].mid;
    // Stereo cross-feed: each input, scaled by Stereo mix, into the other channel's sum.
    p.line(tapCross, midL, crossSum - 4, midR - 5, ink);
    arrowHead(crossSum - 4, midR - 5, 0, 1);
    p.line(tapCross, midR, crossSum - 4, midL + 5, ink);
    arrowHead(crossSum - 4, midL + 5, 0, -1);
    small("Stereo mix", RECT{crossSum + 4, midL + 14, crossSum + 70, midL + 26}, DT_LEFT);
    // The shared level detection: |L| + |R| of the raw inputs, one gain for both channels.
    constexpr int detectTop = 124, detectBottom = 156, detectLeft = 172, detectRight = 326;
    p.line(tapDetect, midL, tapDetect, midL, ink);
    p.line(tapDetect, midL + 1, tapDetect, detectTop + 8, ink);
    arrow(tapDetect, detectTop + 8, detectLeft - 1);
    p.line(tapDetect, midR - 1, tapDetect, detectBottom - 8, ink);
    arrow(tapDetect, detectBottom - 8, detectLeft - 1);
    p.frame(RECT{detectLeft, detectTop, detectRight, detectBottom}, ink);
    caption(p, "Level detection  |L| + |R|",
            RECT{detectLeft + 2, detectTop + 2, detectRight - 2, detectTop + 16}, ink, face, -11,
            FW_NORMAL, DT_CENTER);
    small("Gate, Threshold, Sensitivity, Fade-out",
          RECT{detectLeft + 2, detectTop + 17, detectRight - 2, detectBottom - 2}, DT_CENTER);
    const int gainMid = gain + gainW / 2;
    p.line(detectRight, (detectTop + detectBottom) / 2, gainMid, (detectTop + detectBottom) / 2,
           ink);
    dot(gainMid, (detectTop + detectBottom) / 2);
    p.line(gainMid, (detectTop + detectBottom) / 2, gainMid, midL + 12, ink);
    arrowHead(gainMid, midL + 12, 0, -1);
    p.line(gainMid, (detectTop + detectBottom) / 2, gainMid, midR - 12, ink);
    arrowHead(gainMid, midR - 12, 0, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lrm_panel_art <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Item {
        const char* file;
        int w, h;
        bool mono;
        void (*draw)(Picture&);
    };
    const Item items[] = {
        {"panel.bmp", panelWidth, panelHeight, false, drawPanel},
        {"track.bmp", trackWidth, trackHeight, false, drawTrack},
        {"valuebox.bmp", boxWidth, boxHeight, false, drawValueBox},
        {"gate.bmp", gateWidth, gateHeight, false, drawGate},
        {"handle-green.bmp", handleWidth, handleHeight, false,
         [](Picture& p) { drawHandle(p, RGB(120, 230, 120), RGB(30, 120, 40)); }},
        {"handle-yellow.bmp", handleWidth, handleHeight, false,
         [](Picture& p) { drawHandle(p, RGB(245, 230, 110), RGB(160, 130, 20)); }},
        {"handle-red.bmp", handleWidth, handleHeight, false,
         [](Picture& p) { drawHandle(p, RGB(245, 120, 110), RGB(150, 30, 25)); }},
        {"diagram.bmp", panelWidth, panelHeight, true, drawDiagram},
    };
    for (const Item& item : items) {
        Picture p(item.w, item.h);
        item.draw(p);
        if (!captionsFit) return 1;
        const std::string path = dir + "/" + item.file;
        if (!writeBmp(p, path, item.mono)) {
            std::fprintf(stderr, "lrm_panel_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
