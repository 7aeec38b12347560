/*
 * Collects benchmark results while they are printed to the console and turns them into Markdown
 * tables, one for each name prefix. runWithSummary drives it: it takes its own option out of argv,
 * lets the benchmark library run with MarkdownSummary as reporter, then writes the file and picks
 * the exit code. ReportRuns fills the rows that markdown() later reads, so the tables are complete
 * only after the run.
 */
#include "bench/MarkdownSummary.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// "tail/plain/stereo/44100Hz" gives "tail"; a name without a slash is its own group.
std::string groupOf(const std::string& name) { return name.substr(0, name.find('/')); }

// Manual timing adds this to every name; the tables do without it.
std::string caseName(const std::string& runName) {
    const std::string suffix = "/manual_time";
    if (runName.size() > suffix.size() &&
        runName.compare(runName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return runName.substr(0, runName.size() - suffix.size());
    return runName;
}

// Appends " text |" to a table line.
void cell(std::string& line, const std::string& text) {
    line += ' ';
    line += text;
    line += " |";
}

// A linear search over a vector, so that lists keep the order in which items were first seen.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& entry : list)
        if (entry == item) return true;
    return false;
}

// Enough digits to compare cases, none that only show noise; sizes print whole.
std::string formatValue(double v) {
    // By example, 123.4 prints as 123, 12.34 as 12.3, 3.14159 as 3.14 and 7.0 as 7.
    char text[64];
    const double a = std::fabs(v);
    if (a >= 100.0 || v == std::floor(v))
        std::snprintf(text, sizeof text, "%.0f", v);
    else if (a >= 10.0)
        std::snprintf(text, sizeof text, "%.1f", v);
    else
        std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

// Keeps one row per case name across calls. With repetitions the median stands for the case, and
// the other aggregates are skipped.
void MarkdownSummary::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        Row row;
        row.name = caseName(run.run_name.str());
        row.label = run.report_label;
        if (run.error_occurred) {
            row.error = run.error_message;
            anyError_ = true;
        }
        for (const auto& [key, counter] : run.counters) row.counters[key] = counter.value;
        row.fromMedian = median;
        bool placed = false;
        for (Row& kept : rows) {
            if (kept.name != row.name) continue;
            // A later repetition replaces an earlier one, but never a median. Overwriting in place
            // keeps the case at its first position.
            if (median || !kept.fromMedian) kept = row;
            placed = true;
        }
        if (!placed) rows.push_back(row);
    }
}

std::string MarkdownSummary::markdown() const {
    std::vector<std::string> groups;
    for (const Row& row : rows) {
        const std::string g = groupOf(row.name);
        if (!contains(groups, g)) groups.push_back(g);
    }
    std::string out;
    for (const std::string& group : groups) {
        // Present gathers the counters this group has; columns puts those named in columnOrder
        // first and appends the rest.
        std::vector<std::string> present, columns;
        bool anyNote = false;
        for (const Row& row : rows) {
            if (groupOf(row.name) != group) continue;
            anyNote = anyNote || !row.label.empty() || !row.error.empty();
            for (const auto& [key, value] : row.counters)
                if (!contains(present, key)) present.push_back(key);
        }
        for (const auto& c : columnOrder)
            if (contains(present, c)) columns.push_back(c);
        for (const auto& c : present)
            if (!contains(columns, c)) columns.push_back(c);
        out += "| case |";
        for (const auto& c : columns) cell(out, c);
        if (anyNote) out += " note |";
        out += "\n|---|";
        for (size_t i = 0; i < columns.size(); ++i) out += "---:|";
        if (anyNote) out += "---|";
        out += "\n";
        for (const Row& row : rows) {
            if (groupOf(row.name) != group) continue;
            out += "|";
            cell(out, row.name);
            for (const auto& c : columns) {
                auto it = row.counters.find(c);
                // A counter the case lacks leaves an empty cell, which keeps the columns aligned.
                cell(out, it == row.counters.end() ? std::string() : formatValue(it->second));
            }
            // An error takes the place of the label.
            if (anyNote) cell(out, row.error.empty() ? row.label : "error: " + row.error);
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

bool MarkdownSummary::write(const std::string& path) const {
    std::ofstream file(path);
    file << markdown();
    // False when, for instance, the file could not be opened.
    return static_cast<bool>(file);
}

// Removes each "--name=value" from argv by moving the other arguments down; the last one given
// wins. "--name value" with a space is not matched and stays.
std::string takeOption(int& argc, char** argv, const std::string& name,
                       const std::string& fallback) {
    const std::string prefix = "--" + name + "=";
    std::string value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(prefix, 0) == 0)
            value = arg.substr(prefix.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Restores the null that ends argv, now at its shorter length.
    argv[argc] = nullptr;
    return value;
}

int runWithSummary(int argc, char** argv, const std::vector<std::string>& columnOrder) {
    // Must come before the check for unrecognized arguments, which would otherwise refuse
    // --markdown.
    const std::string markdownPath = takeOption(argc, argv, "markdown", "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    MarkdownSummary reporter(columnOrder);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Written before errors are looked at, so a run with failed cases still leaves its tables,
    // with the errors as notes.
    if (!markdownPath.empty() && !reporter.write(markdownPath)) {
        std::fprintf(stderr, "cannot write %s\n", markdownPath.c_str());
        return 1;
    }
    return reporter.anyError() ? 1 : 0;
}
