// The console reporter, plus a record of every result for a markdown summary: one table per
// group (the first part of a benchmark's name, up to '/'), one column per counter. With
// repetitions the median stands for the case. Columns come in the given order, then any others
// in name order.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class MarkdownSummary : public benchmark::ConsoleReporter {
public:
    explicit MarkdownSummary(std::vector<std::string> columnOrder)
        : columnOrder(std::move(columnOrder)) {}

    // [bench] Shows each result on the console, as the plain reporter does, and keeps it.
    void ReportRuns(const std::vector<Run>& runs) override;

    // [bench] The tables, in the order the groups first appeared; false when the file
    // cannot be written.
    bool write(const std::string& path) const;
    std::string markdown() const;
    // True when any benchmark stopped with an error (a plug-in that would not load, say).
    bool anyError() const { return anyError_; }

private:
    struct Row {
        std::string name;
        std::string label;
        std::string error;
        std::map<std::string, double> counters;
        bool fromMedian = false;
    };
    std::vector<std::string> columnOrder;
    std::vector<Row> rows;
    bool anyError_ = false;
};

// [bench] Takes every "--NAME=VALUE" out of argv, so that the benchmark library never
// sees it, and returns the last VALUE, or fallback when there is none.
std::string takeOption(int& argc, char** argv, const std::string& name,
                       const std::string& fallback);

// [bench] The common main: runs the registered benchmarks with the library's own
// options and, when "--markdown=FILE" is given, writes the summary tables to FILE. Exits
// non-zero when a benchmark failed, so that scripts notice.
int runWithSummary(int argc, char** argv, const std::vector<std::string>& columnOrder);
