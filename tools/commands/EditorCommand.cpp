// editor OUT.png: the plug-in's editor panel as a host shows it, written as a picture. The
// editor is reached only through the dispatcher (bounds, open, idle, close) and a host window
// on the platform layer's headless desktop.
#include "tools/commands/CommandLine.h"
#include "tools/commands/EditorBounds.h"
#include "tools/render/EffectSetup.h"
#include "tools/commands/HostCommand.h"
#include "hostkit/HostedEffect.h"
#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/OutputName.h"
#include "tools/support/ToolError.h"

#include "platform/Desktop.h"

#include <cstdio>
#include <vector>

namespace {

// Where the host window stands on the desktop, and where a click on the panel's diagram area
// lands (inside its lower-left logo area, in the panel's own coordinates).
constexpr int windowX = 40, windowY = 40;
constexpr LONG diagramClickX = 160, diagramClickY = 256;
// A panel that keeps posting messages would never let the pump finish; rounds are bounded.
constexpr int maxPumpRounds = 100;

void pumpUntilQuiet() {
    for (int round = 0; round < maxPumpRounds && DesktopPumpMessages() > 0; ++round) {
    }
}

// The host window and the open editor inside it; both go, editor first, whatever happens.
class OpenEditor {
public:
    OpenEditor(HostedEffect& host, int width, int height) : host(host) {
        window_ =
            DesktopCreateHostWindow(windowX, windowY, width, height, "lirandomere-host editor");
        if (window_ == nullptr)
            throw processingError("cannot create a host window of the editor's size");
        if (host.dispatch(opEditorOpen, 0, 0, window_, 0.0f) == 0) {
            DestroyWindow(window_);
            throw processingError("the plug-in did not open its editor");
        }
    }
    ~OpenEditor() {
        host.dispatch(opEditorClose, 0, 0, nullptr, 0.0f);
        pumpUntilQuiet();
        DestroyWindow(window_);
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    HWND window() const { return window_; }
    void idle() {
        host.dispatch(opEditorIdle, 0, 0, nullptr, 0.0f);
        pumpUntilQuiet();
    }
    // A left click as a user gives it: the press is handled while the button is still down.
    void click(LONG x, LONG y) {
        DesktopSetCursorPos(windowX + x, windowY + y);
        DesktopPressButton(VK_LBUTTON);
        pumpUntilQuiet();
        DesktopReleaseButton(VK_LBUTTON);
        pumpUntilQuiet();
    }

private:
    HostedEffect& host;
    HWND window_ = nullptr;
};

// The platform layer encodes the window's picture; the bytes go out as any output does.
void saveWindowPicture(HWND window, const std::string& outPath) {
    const size_t size = DesktopEncodeWindowPng(window, nullptr, 0);
    std::vector<BYTE> png(size);
    if (size == 0 || DesktopEncodeWindowPng(window, png.data(), png.size()) != size)
        throw processingError("cannot capture the editor's window");
    writeOutputFile(outPath, png.data(), png.size());
}

int runEditor(const CommandLine& line) {
    line.expectPositional(1, 1);
    const std::string& outPath = line.positional()[0];
    pictureKindOf(outPath, {"png"}, "the editor's picture");
    checkOutputPath(outPath);
    checkEffectOutputs(line, outPath);
    std::unique_ptr<HostedEffect> host = loadPlugin(line);
    if ((host->descriptor()->propertyFlags & flagEditor) == 0)
        throw processingError("the plug-in has no editor");
    applyEffectOptions(*host, line);

    int width = 0, height = 0;
    if (!readEditorSize(*host, width, height))
        throw processingError("the plug-in reports no usable editor rectangle");

    {
        OpenEditor editor(*host, width, height);
        pumpUntilQuiet();  // the first paint
        editor.idle();
        if (line.has("--diagram")) {
            editor.click(diagramClickX, diagramClickY);
            editor.idle();
        }
        saveWindowPicture(editor.window(), outPath);
    }
    // The picture itself may be what goes to standard output.
    if (!line.has("--quiet") && outPath != "-") std::printf("%s\n", outPath.c_str());
    return exitSuccess;
}

std::vector<OptionRule> editorOptions() {
    std::vector<OptionRule> o = effectOptions();
    o.push_back({"--diagram", nullptr, false});
    o.push_back({"--quiet", nullptr, false});
    return o;
}

}  // namespace

bool readEditorSize(HostedEffect& host, int& width, int& height) {
    EditorBounds* bounds = nullptr;
    if ((host.descriptor()->propertyFlags & flagEditor) == 0 ||
        host.dispatch(opEditorBounds, 0, 0, &bounds, 0.0f) == 0 || bounds == nullptr)
        return false;
    width = bounds->right - bounds->left;
    height = bounds->bottom - bounds->top;
    return width > 0 && height > 0;
}

extern const HostCommand editorCommand;
const HostCommand editorCommand{
    "editor",
    "write the plug-in's editor panel as a PNG picture",
    "editor OUT.png [--program NAME|INDEX] [--set PARAM=VALUE]... [--diagram] [options]",
    "Opens the editor in a host window of the size it asks for, as a host does, lets it\n"
    "paint and idle once, and writes what the window shows. OUT must be named .png (or be\n"
    "a device, a FIFO or '-'); it is written as every output is, only when all went well.\n"
    "\n"
    "  --diagram              click the panel's logo area first, which shows the signal flow\n"
    "  --quiet, -q            print nothing\n",
    editorOptions(),
    runEditor,
};
