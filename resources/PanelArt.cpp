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

const char* const shortNames[faderCount] = {"Pre-Dly", "HPF", "LPF", "Size", "Decay", "Damp",
                                            "Stereo", "Wet/Dry", "Sens", "Thresh", "Fade"};

// ---- A picture being drawn --------------------------------------------------------------

class Picture {
public:
    Picture(int w, int h) : width(w), height(h)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    ~Picture()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void fill(RECT r, COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // A vertical gradient from top colour to bottom colour.
    void gradient(RECT r, COLORREF top, COLORREF bottom)
    {
        const int h = std::max(1, static_cast<int>(r.bottom - r.top - 1));
        for (int y = r.top; y < r.bottom; ++y) {
            const int t = y - r.top;
            auto mix = [&](int a, int b) { return (a * (h - t) + b * t + h / 2) / h; };
            fill(RECT{r.left, y, r.right, y + 1},
                 RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                     mix(GetBValue(top), GetBValue(bottom))));
        }
    }
    void line(int x0, int y0, int x1, int y1, COLORREF c)
    {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ o = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SetPixel(dc, x1, y1, c); // include the end point
        SelectObject(dc, o);
        DeleteObject(pen);
    }
    void frame(RECT r, COLORREF c)
    {
        line(r.left, r.top, r.right - 1, r.top, c);
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1, c);
        line(r.right - 1, r.bottom - 1, r.left, r.bottom - 1, c);
        line(r.left, r.bottom - 1, r.left, r.top, c);
    }
    // A sunken (or raised) edge: dark on top and left, light on bottom and right.
    void bevel(RECT r, COLORREF dark, COLORREF light)
    {
        line(r.left, r.top, r.right - 1, r.top, dark);
        line(r.left, r.top, r.left, r.bottom - 1, dark);
        line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, light);
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1, light);
    }
    void text(const char* s, RECT r, COLORREF c, const char* face, int height, int weight, UINT align)
    {
        LOGFONTA l{};
        l.lfHeight = height;
        l.lfWeight = weight;
        l.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::strncpy(l.lfFaceName, face, LF_FACESIZE - 1);
        HFONT f = CreateFontIndirectA(&l);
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

void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((x >> (8 * i)) & 0xFF);
}

// The picture's colours: exact when there are 256 or fewer, else the 256 most frequent with
// every other colour mapped to the nearest of them.
std::vector<COLORREF> choosePalette(const Picture& p)
{
    std::map<COLORREF, int> counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ++counts[p.at(x, y)];
    std::vector<std::pair<int, COLORREF>> byCount;
    for (auto [c, n] : counts)
        byCount.emplace_back(-n, c);
    std::sort(byCount.begin(), byCount.end());
    std::vector<COLORREF> palette;
    for (size_t i = 0; i < byCount.size() && i < 256; ++i)
        palette.push_back(byCount[i].second);
    std::sort(palette.begin(), palette.end());
    return palette;
}

int nearest(const std::vector<COLORREF>& palette, COLORREF c)
{
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = GetRValue(palette[i]) - GetRValue(c), dg = GetGValue(palette[i]) - GetGValue(c),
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
bool writeBmp(const Picture& p, const std::string& path, bool mono)
{
    const std::vector<COLORREF> palette = mono ? std::vector<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 255)}
                                               : choosePalette(p);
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
                if (light)
                    row[x / 8] |= 0x80 >> (x % 8);
                continue;
            }
            auto it = index.find(c);
            if (it == index.end())
                it = index.emplace(c, nearest(palette, c)).first;
            row[x] = static_cast<uint8_t>(it->second);
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

// ---- The pictures -----------------------------------------------------------------------

constexpr COLORREF panelTop = RGB(74, 78, 86), panelBottom = RGB(46, 49, 56);
constexpr COLORREF engraving = RGB(196, 200, 206);
constexpr COLORREF shadow = RGB(24, 25, 29), highlight = RGB(112, 117, 126);

void drawPanel(Picture& p)
{
    p.gradient(RECT{0, 0, panelWidth, panelHeight}, panelTop, panelBottom);
    p.bevel(RECT{0, 0, panelWidth, panelHeight}, highlight, shadow); // raised outer edge
    for (int i = 0; i < faderCount; ++i) {
        const int x = firstFaderX + i * faderPitch;
        // Recessed slot around the track and its value box.
        p.fill(RECT{x - 2, faderTop - 2, x + trackWidth + 2, valueBoxTop + boxHeight + 2}, RGB(30, 31, 35));
        p.bevel(RECT{x - 2, faderTop - 2, x + trackWidth + 2, valueBoxTop + boxHeight + 2}, shadow, highlight);
        p.fill(RECT{x, valueBoxTop, x + boxWidth, valueBoxTop + boxHeight}, RGB(0, 0, 0));
        p.text(shortNames[i], RECT{x - 4, valueBoxTop + boxHeight + 3, x + trackWidth + 4, valueBoxTop + boxHeight + 15},
               engraving, "Small Fonts", 10, FW_NORMAL, DT_CENTER);
    }
    // Group rules above the slots: filters and room, mix, gate.
    const struct {
        int first, last;
        const char* caption;
    } groups[] = {{0, 5, "REVERB"}, {6, 7, "MIX"}, {8, 10, "GATE"}};
    for (const auto& g : groups) {
        const int left = firstFaderX + g.first * faderPitch, right = firstFaderX + g.last * faderPitch + trackWidth;
        p.line(left, 9, right - 1, 9, highlight);
        p.text(g.caption, RECT{left, 2, right, 16}, engraving, "Small Fonts", 10, FW_BOLD, DT_CENTER);
    }
    // Logo area, lower left.
    p.text("Lirandomere", RECT{18, 246, 330, 268}, RGB(230, 232, 236), "Arial", -20, FW_BOLD, DT_LEFT);
    p.text("Hollowmar", RECT{150, 250, 330, 266}, engraving, "Arial", -11, FW_NORMAL, DT_LEFT);
    p.text("stereo reverb  -  click here for the signal flow", RECT{18, 265, 330, 278}, RGB(150, 154, 162),
           "Small Fonts", 10, FW_NORMAL, DT_LEFT);
    // Gate area, lower right: frame, button well and caption.
    p.bevel(gateFrame, shadow, highlight);
    p.bevel(RECT{gateFrame.left + 1, gateFrame.top + 1, gateFrame.right - 1, gateFrame.bottom - 1}, highlight, shadow);
    p.fill(RECT{gateButton.left - 1, gateButton.top - 1, gateButton.right + 1, gateButton.bottom + 1}, shadow);
    p.text("Gate", RECT{gateButton.right + 6, gateButton.top, gateFrame.right - 4, gateButton.bottom}, engraving,
           "Arial", -12, FW_BOLD, DT_LEFT);
}

void drawTrack(Picture& p)
{
    p.fill(RECT{0, 0, trackWidth, trackHeight}, RGB(34, 35, 40));
    // Scale marks every tenth of the handle's travel.
    for (int i = 0; i <= 10; ++i) {
        const int y = 4 + handleHeight / 2 + (trackHeight - handleHeight - 8) * i / 10;
        const int len = i % 5 == 0 ? 7 : 4;
        p.line(2, y, 2 + len, y, RGB(120, 124, 132));
        p.line(trackWidth - 3 - len, y, trackWidth - 3, y, RGB(120, 124, 132));
    }
    // The groove.
    p.fill(RECT{trackWidth / 2 - 2, 6, trackWidth / 2 + 2, trackHeight - 6}, RGB(8, 8, 10));
    p.line(trackWidth / 2 + 2, 6, trackWidth / 2 + 2, trackHeight - 7, RGB(70, 73, 80));
}

void drawValueBox(Picture& p)
{
    p.fill(RECT{0, 0, boxWidth, boxHeight}, RGB(0, 0, 0));
    p.frame(RECT{0, 0, boxWidth, boxHeight}, RGB(86, 90, 98));
}

void drawGate(Picture& p)
{
    for (int state = 0; state < 2; ++state) {
        const int top = state * (gateHeight / 2);
        const RECT face{0, top, gateWidth, top + gateHeight / 2};
        p.gradient(face, RGB(120, 124, 132), RGB(78, 81, 88));
        p.bevel(face, RGB(170, 174, 182), RGB(40, 42, 46));
        const COLORREF led = state ? RGB(255, 64, 40) : RGB(90, 30, 26);
        p.fill(RECT{5, top + 6, 13, top + 12}, led);
        p.frame(RECT{4, top + 5, 14, top + 13}, RGB(30, 30, 32));
        p.text(state ? "ON" : "OFF", RECT{14, top + 1, gateWidth - 1, top + 17},
               state ? RGB(250, 250, 250) : RGB(40, 42, 46), "Small Fonts", 10, FW_NORMAL, DT_CENTER);
    }
}

void drawHandle(Picture& p, COLORREF light, COLORREF dark)
{
    p.gradient(RECT{0, 0, handleWidth, handleHeight}, light, dark);
    p.bevel(RECT{0, 0, handleWidth, handleHeight}, RGB(240, 240, 240), RGB(20, 20, 20));
    // Grip lines and the centre mark.
    for (int y : {9, 12, 18, 21})
        p.line(3, y, handleWidth - 4, y, dark);
    p.line(1, handleHeight / 2, handleWidth - 2, handleHeight / 2, RGB(10, 10, 10));
}

// The signal flow, black on white: each channel from input to output, the shared detector
// and the cross-feed.
void drawDiagram(Picture& p)
{
    const COLORREF ink = RGB(0, 0, 0);
    p.fill(RECT{0, 0, panelWidth, panelHeight}, RGB(255, 255, 255));
    p.frame(RECT{0, 0, panelWidth, panelHeight}, ink);
    p.text("Lirandomere signal flow  (click to close)", RECT{10, 6, 469, 24}, ink, "Arial", -13, FW_BOLD, DT_CENTER);
    auto box = [&](int x, int y, int w, const char* label) {
        p.frame(RECT{x, y, x + w, y + 22}, ink);
        p.text(label, RECT{x + 1, y + 1, x + w - 1, y + 21}, ink, "Arial", -11, FW_NORMAL, DT_CENTER);
    };
    auto arrow = [&](int x0, int y, int x1) {
        p.line(x0, y, x1, y, ink);
        p.line(x1 - 3, y - 3, x1, y, ink);
        p.line(x1 - 3, y + 3, x1, y, ink);
    };
    auto sum = [&](int cx, int cy) {
        p.frame(RECT{cx - 6, cy - 6, cx + 7, cy + 7}, ink);
        p.line(cx - 3, cy, cx + 3, cy, ink);
        p.line(cx, cy - 3, cx, cy + 3, ink);
    };
    const struct {
        int y;
        const char* in;
        const char* out;
    } channels[] = {{60, "In L", "Out L"}, {200, "In R", "Out R"}};
    const int stages[] = {66, 136, 190, 244, 314};
    const int widths[] = {58, 42, 42, 58, 62};
    const char* names[] = {"Pre-Delay", "HPF", "LPF", "Reverb", "Dyn. Gain"};
    for (const auto& ch : channels) {
        const int mid = ch.y + 11;
        p.text(ch.in, RECT{6, ch.y, 40, ch.y + 22}, ink, "Arial", -11, FW_BOLD, DT_LEFT);
        arrow(36, mid, stages[0]);
        for (int s = 0; s < 5; ++s) {
            box(stages[s], ch.y, widths[s], names[s]);
            if (s < 4)
                arrow(stages[s] + widths[s], mid, stages[s + 1]);
        }
        arrow(stages[4] + widths[4], mid, 408);
        sum(414, mid);
        arrow(420, mid, 440);
        p.text(ch.out, RECT{442, ch.y, 476, ch.y + 22}, ink, "Arial", -11, FW_BOLD, DT_LEFT);
        // The dry path around the reverb into the wet/dry sum.
        const bool upper = ch.y == 60;
        const int dryY = upper ? ch.y - 14 : ch.y + 36;
        p.line(48, mid, 48, dryY, ink);
        p.line(48, dryY, 414, dryY, ink);
        p.line(414, dryY, 414, upper ? mid - 6 : mid + 7, ink);
        p.text("Wet/Dry", RECT{340, upper ? dryY - 13 : dryY + 1, 410, upper ? dryY - 1 : dryY + 13}, ink,
               "Small Fonts", 10, FW_NORMAL, DT_RIGHT);
    }
    // Stereo cross-feed between the inputs.
    p.line(54, 71, 62, 211, ink);
    p.line(54, 211, 62, 71, ink);
    p.text("Stereo mix", RECT{66, 96, 140, 110}, ink, "Small Fonts", 10, FW_NORMAL, DT_LEFT);
    // The shared level detection, fed by both inputs, driving both gains.
    box(260, 124, 120, "Level detection");
    p.line(40, 71, 40, 128, ink);
    arrow(40, 128, 260);
    p.line(40, 211, 40, 142, ink);
    arrow(40, 142, 260);
    p.line(380, 135, 400, 135, ink);
    p.line(400, 135, 400, 98, ink);
    p.line(400, 98, 345, 98, ink);
    p.line(345, 98, 345, 82, ink);
    p.line(400, 135, 400, 172, ink);
    p.line(400, 172, 345, 172, ink);
    p.line(345, 172, 345, 200, ink);
    p.text("Gate, Threshold, Sensitivity, Fade-out", RECT{170, 150, 400, 164}, ink, "Small Fonts", 10,
           FW_NORMAL, DT_CENTER);
}

} // namespace

int main(int argc, char** argv)
{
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
        const std::string path = dir + "/" + item.file;
        if (!writeBmp(p, path, item.mono)) {
            std::fprintf(stderr, "lrm_panel_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
