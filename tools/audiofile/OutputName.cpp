/*
 * Judges an output by the ending of its name, so that a wrong kind of name is refused as a
 * command-line error. pictureKindOf and checkChunkName both rest on extensionOf, and both let
 * standard output and existing devices or FIFOs through.
 */
#include "tools/audiofile/OutputName.h"

#include "tools/audiofile/OutputFormat.h"
#include "tools/support/ToolError.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

const std::vector<std::string> pictureExtensions = {"png", "svg", "pdf"};

// A path that does not exist yet fails stat and gives false, so a new file is judged by its name.
bool hasNoName(const std::string& path) {
    if (path == "-") return true;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Three kinds png, svg, pdf read ".png, .svg or .pdf".
std::string listed(const std::vector<std::string>& kinds) {
    std::string text;
    for (size_t i = 0; i < kinds.size(); ++i)
        text += (i == 0 ? "." : i + 1 == kinds.size() ? " or ." : ", .") + kinds[i];
    return text;
}

}  // namespace

// Only the last path component is searched: mix.d/take has no extension, take.WAV gives wav, and
// both .flac and "take." give an empty string.
std::string extensionOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = leaf.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = leaf.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// kinds must hold at least one entry, in lower case, since the first is the default and the match
// is exact.
std::string pictureKindOf(const std::string& path, const std::vector<std::string>& kinds,
                          const std::string& what) {
    if (hasNoName(path)) return kinds.front();
    const std::string ext = extensionOf(path);
    if (std::find(kinds.begin(), kinds.end(), ext) != kinds.end()) return ext;
    throw usageError(what + " " + path + " is not named as a picture: it must end in " +
                     listed(kinds));
}

void checkChunkName(const std::string& path, const std::string& option) {
    const std::string ext = extensionOf(path);
    if (ext.empty() || hasNoName(path)) return;
    const bool picture = std::find(pictureExtensions.begin(), pictureExtensions.end(), ext) !=
                         pictureExtensions.end();
    if (picture || isSoundExtension(ext))
        throw usageError(option + " " + path + " is named as a " +
                         (picture ? "picture" : "sound file") +
                         "; a chunk file is neither (name it .chunk, for example)");
}
