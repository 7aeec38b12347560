// The plan of the house, checked: every include of every source file in the tree is resolved
// to the file it names and held to the rules of the folder it is written in. Folders are found
// by walking the tree, so a folder added later is held to the rules the day it appears. The
// link graph the configure step wrote is held to the same plan: a library reaches only the
// libraries (and so the folder views) its folder may use, and no two libraries link each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path root = LRM_SOURCE_DIR;

// The interface headers a host includes: the descriptor, the opcodes and the requests.
const std::set<std::string> interfaceHeaders = {"host/EffectOpcode.h", "host/HostRequest.h",
                                                "host/InterfaceMacros.h",
                                                "host/PluginDescriptor.h"};
// The engine's parameter table as the host program sees it: numbers, names and mappings, no
// record and no processing. The host program reads it only when the plug-in it loaded is ours.
const std::set<std::string> parameterTableHeaders = {"engine/ParameterTable.h",
                                                     "engine/ParameterConstants.h"};
// The platform's headers for hosts and tests only (the headless desktop's own calls).
const std::set<std::string> desktopOnlyHeaders = {"platform/include/platform/Desktop.h"};
// Top-level folders that are not part of the plug-in module.
const std::set<std::string> outsideThePlugin = {"platform", "tools",   "bench", "tests",
                                                "hostkit",  "scripts", "cmake", "lv2"};

struct Include {
    std::string file;  // the including file, from the root
    int line;
    std::string written;   // as written between the quotes or brackets
    std::string resolved;  // the file it names, from the root; empty for a system header
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string topFolder(const std::string& path) { return path.substr(0, path.find('/')); }

std::string fromRoot(const fs::path& p) {
    return fs::weakly_canonical(p).lexically_relative(fs::weakly_canonical(root)).generic_string();
}

// The file an include names: beside the includer (quotes only), from the root, or among the
// platform's public headers; empty when it is none of the tree's.
std::string resolve(const fs::path& includer, const std::string& written, bool quoted) {
    if (quoted && fs::exists(includer.parent_path() / written))
        return fromRoot(includer.parent_path() / written);
    if (fs::exists(root / written)) return fromRoot(root / written);
    if (fs::exists(root / "platform/include" / written))
        return fromRoot(root / "platform/include" / written);
    // A bare name that only the platform's private folder holds could only be reached
    // through that folder on the include path.
    if (quoted && written.find('/') == std::string::npos &&
        fs::exists(root / "platform/src" / written))
        return "platform/src/" + written;
    return {};
}

bool isSource(const fs::path& p) {
    static const std::set<std::string> endings = {".h", ".hpp", ".c", ".cc", ".cpp"};
    return endings.count(p.extension().string()) != 0;
}

// The name an include line names and whether it is quoted; false for any other line.
bool parseInclude(const std::string& text, std::string& name, bool& quoted) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '#') return false;
    at = text.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || text.compare(at, 7, "include") != 0) return false;
    at = text.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (text[at] != '"' && text[at] != '<')) return false;
    quoted = text[at] == '"';
    const size_t end = text.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos) return false;
    name = text.substr(at + 1, end - at - 1);
    return !name.empty();
}

// Every include in the tree's sources, build folders (build*, and any other holding a CMake
// cache, such as a package build's obj-<multiarch>) and hidden folders left out.
std::vector<Include> allIncludes() {
    std::vector<Include> found;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.empty() || name[0] == '.' || startsWith(name, "build") ||
            fs::exists(top.path() / "CMakeCache.txt"))
            continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
            if (!e.is_regular_file() || !isSource(e.path())) continue;
            std::ifstream in(e.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line) {
                std::string name;
                bool quoted = false;
                if (!parseInclude(text, name, quoted)) continue;
                found.push_back({fromRoot(e.path()), line, name, resolve(e.path(), name, quoted)});
            }
        }
    }
    return found;
}

struct Rule {
    const char* says;
    bool (*appliesTo)(const std::string& file);
    // True when the include (resolved, never empty) keeps the rule.
    bool (*allows)(const std::string& file, const std::string& resolved);
};

bool in(const std::string& file, const char* folder) { return topFolder(file) == folder; }

const Rule rules[] = {
    {"nothing outside the platform layer includes its private headers (platform/src)",
     [](const std::string& f) { return !in(f, "platform"); },
     [](const std::string&, const std::string& r) { return !startsWith(r, "platform/src/"); }},
    {"the host interface includes only host/ and the platform's public headers",
     [](const std::string& f) { return in(f, "host"); },
     [](const std::string&, const std::string& r) {
         return in(r, "host") || startsWith(r, "platform/include/");
     }},
    {"the effect includes only effect/, engine/, host/ and the platform's public headers",
     [](const std::string& f) { return in(f, "effect"); },
     [](const std::string&, const std::string& r) {
         return in(r, "effect") || in(r, "engine") || in(r, "host") ||
                startsWith(r, "platform/include/");
     }},
    {"the engine includes nothing outside engine/",
     [](const std::string& f) { return in(f, "engine"); },
     [](const std::string&, const std::string& r) { return in(r, "engine"); }},
    {"gui/ includes nothing of effect/, engine/ or editor/",
     [](const std::string& f) { return in(f, "gui"); },
     [](const std::string&, const std::string& r) {
         return !in(r, "effect") && !in(r, "engine") && !in(r, "editor");
     }},
    {"platform/ includes nothing of the product",
     [](const std::string& f) { return in(f, "platform"); },
     [](const std::string&, const std::string& r) { return in(r, "platform"); }},
    {"the host library includes only the interface headers",
     [](const std::string& f) { return in(f, "hostkit"); },
     [](const std::string&, const std::string& r) {
         return in(r, "hostkit") || interfaceHeaders.count(r) != 0;
     }},
    {"the host-side tools include only the interface headers, the host library, the "
     "platform's public headers and the parameter table",
     [](const std::string& f) { return in(f, "tools"); },
     [](const std::string&, const std::string& r) {
         return in(r, "tools") || in(r, "hostkit") || interfaceHeaders.count(r) != 0 ||
                startsWith(r, "platform/include/") || parameterTableHeaders.count(r) != 0;
     }},
    {"the parameter table's headers include nothing of the tree but each other, so what the "
     "host program sees of the engine holds no processing",
     [](const std::string& f) { return parameterTableHeaders.count(f) != 0; },
     [](const std::string&, const std::string& r) { return parameterTableHeaders.count(r) != 0; }},
    {"the LV2 front end builds on engine/ alone", [](const std::string& f) { return in(f, "lv2"); },
     [](const std::string&, const std::string& r) { return in(r, "lv2") || in(r, "engine"); }},
    {"the plug-in includes none of the desktop-only headers",
     [](const std::string& f) { return outsideThePlugin.count(topFolder(f)) == 0; },
     [](const std::string&, const std::string& r) { return desktopOnlyHeaders.count(r) == 0; }},
};

TEST(IncludeBoundaries, EveryIncludeKeepsTheRulesOfItsFolder) {
    const std::vector<Include> includes = allIncludes();
    ASSERT_GT(includes.size(), 100u) << "no sources found below " << root;
    // The walk reaches the folders the rules speak of.
    std::set<std::string> folders;
    for (const Include& i : includes) folders.insert(topFolder(i.file));
    for (const char* folder : {"engine", "platform", "tools", "hostkit", "host", "effect"})
        EXPECT_EQ(folders.count(folder), 1u) << folder;

    for (const Include& i : includes) {
        if (i.resolved.empty()) continue;  // a system or library header
        for (const Rule& rule : rules)
            if (rule.appliesTo(i.file) && !rule.allows(i.file, i.resolved))
                ADD_FAILURE() << i.file << ":" << i.line << " includes \"" << i.written << "\" ("
                              << i.resolved << "): " << rule.says;
    }
}

// ---- The link graph ----------------------------------------------------------------------

// What each library links, by name, as cmake/LinkGraph.cmake writes it.
using LinkGraph = std::map<std::string, std::vector<std::string>>;

LinkGraph parseLinkGraph(std::istream& in) {
    LinkGraph graph;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::vector<std::string>& links = graph[line.substr(0, colon)];
        std::istringstream rest(line.substr(colon + 1));
        for (std::string name; rest >> name;) links.push_back(name);
    }
    return graph;
}

// Every library that from reaches through one link or more.
std::set<std::string> reachedFrom(const LinkGraph& graph, const std::string& from) {
    std::set<std::string> reached;
    std::vector<std::string> open = {from};
    while (!open.empty()) {
        const std::string at = open.back();
        open.pop_back();
        const auto found = graph.find(at);
        if (found == graph.end()) continue;
        for (const std::string& next : found->second)
            if (reached.insert(next).second) open.push_back(next);
    }
    return reached;
}

// One line per library that reaches itself through the libraries it links: "a -> b -> a".
std::vector<std::string> linkCycles(const LinkGraph& graph) {
    std::vector<std::string> cycles;
    for (const auto& [library, links] : graph) {
        if (reachedFrom(graph, library).count(library) == 0) continue;
        // The shortest way back, breadth first, for the message.
        std::map<std::string, std::string> cameFrom;
        std::vector<std::string> layer = {library};
        while (!layer.empty() && cameFrom.count(library) == 0) {
            std::vector<std::string> next;
            for (const std::string& at : layer) {
                const auto found = graph.find(at);
                if (found == graph.end()) continue;
                for (const std::string& to : found->second)
                    if (cameFrom.emplace(to, at).second) next.push_back(to);
            }
            layer = next;
        }
        std::vector<std::string> way = {library};
        for (std::string at = cameFrom[library]; at != library; at = cameFrom[at])
            way.insert(way.begin(), at);
        std::string text = library;
        for (const std::string& step : way) text += " -> " + step;
        cycles.push_back(text);
    }
    return cycles;
}

TEST(LinkBoundaries, CyclesAreFoundWhereverTheyClose) {
    struct Case {
        const char* graph;
        std::vector<std::string> cycles;
    };
    const Case cases[] = {
        {"a: b\nb: c\nc:\n", {}},
        {"a: b c\nb: c\nc: x\n", {}},
        {"a: b\nb: a\n", {"a -> b -> a", "b -> a -> b"}},
        {"a: b\nb: c\nc: a\nd: a\n", {"a -> b -> c -> a", "b -> c -> a -> b", "c -> a -> b -> c"}},
        {"a: a\n", {"a -> a"}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.graph);
        EXPECT_EQ(linkCycles(parseLinkGraph(in)), c.cycles) << c.graph;
    }
}

struct Reach {
    const char* library;
    std::vector<std::string> never;  // libraries it must not reach
    const char* says;
};

const Reach reaches[] = {
    {"lrm_engine",
     {"platform", "lrm_host", "lrm_effect", "lrm_editor", "lrm_gui"},
     "the engine links nothing of the product"},
    {"lrm_host",
     {"lrm_engine", "lrm_effect", "lrm_editor", "lrm_editor_factory", "lrm_gui"},
     "the host interface links no effect, editor or toolkit"},
    {"lrm_gui",
     {"lrm_engine", "lrm_effect", "lrm_editor", "lrm_editor_factory"},
     "the toolkit links nothing of the effect, the engine or the editor"},
    {"lrm_effect",
     {"lrm_editor", "lrm_editor_factory", "lrm_gui"},
     "the effect knows its editor only through its interface and factory"},
};

TEST(LinkBoundaries, EveryLibraryReachesOnlyWhatItsFolderMayUseAndNoneLinksItsOwnUser) {
    std::ifstream file(LRM_LINK_GRAPH);
    ASSERT_TRUE(file) << "no link graph at " << LRM_LINK_GRAPH;
    const LinkGraph graph = parseLinkGraph(file);
    ASSERT_EQ(graph.count("lrm_host"), 1u) << "the graph names no lrm_host";

    for (const std::string& cycle : linkCycles(graph))
        ADD_FAILURE() << "a library links one that links it back: " << cycle;

    for (const Reach& r : reaches) {
        if (graph.count(r.library) == 0) {
#ifndef LRM_INTERFACE_ONLY_BUILD
            ADD_FAILURE() << "the graph names no " << r.library;
#endif
            continue;
        }
        const std::set<std::string> reached = reachedFrom(graph, r.library);
        for (const std::string& banned : r.never)
            if (reached.count(banned) != 0)
                ADD_FAILURE() << r.library << " reaches " << banned << ": " << r.says;
    }
}

}  // namespace
