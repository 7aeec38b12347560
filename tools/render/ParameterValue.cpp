#include "tools/render/ParameterValue.h"

#include "tools/commands/CommandLine.h"
#include "hostkit/HostedEffect.h"
#include "tools/support/ToolError.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Trial values across the range; the search then narrows between two neighbours.
constexpr int gridSteps = 1000;
constexpr int bisections = 40;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A unit's family and its factor to the family's base unit; family empty when unknown.
struct Unit {
    std::string family;
    double factor = 1.0;
};

Unit unitOf(const std::string& name) {
    std::string u = lower(trimmed(name));
    if (u == "s" || u == "sec") return {"time", 1.0};
    if (u == "ms") return {"time", 0.001};
    if (u == "hz") return {"frequency", 1.0};
    if (u == "khz") return {"frequency", 1000.0};
    if (u == "db") return {"level", 1.0};
    if (u == "%") return {"share", 1.0};
    return {u, 1.0};
}

// A number with an optional unit after it: "2.5s", "-30 dB", "12".
bool splitNumber(const std::string& text, double& number, std::string& unit) {
    std::string t = trimmed(text);
    const char* start = t.c_str();
    char* end = nullptr;
    number = std::strtod(start, &end);
    if (end == start || !std::isfinite(number)) return false;
    unit = trimmed(end);
    // "63-38" is a pair, not a number with a unit.
    return unit.empty() || std::isalpha(static_cast<unsigned char>(unit[0])) || unit == "%";
}

struct Shown {
    std::string shown;  // as the plug-in writes it
    std::string text;   // the same in lower case, for comparing
    std::string unit;
    double quantity = NAN;  // in the base unit of its family; NaN when the text is no number
    std::string family;
};

Shown shownAt(HostedEffect& host, int index, float x) {
    host.setParameter(index, x);
    Shown s;
    s.shown = trimmed(host.parameterText(index));
    s.text = lower(s.shown);
    s.unit = host.parameterUnit(index);
    Unit u = unitOf(s.unit);
    s.family = u.family;
    const char* start = s.text.c_str();
    char* end = nullptr;
    double v = std::strtod(start, &end);
    if (end != start && std::isfinite(v)) s.quantity = v * u.factor;
    return s;
}

std::string described(const Shown& s) { return s.unit.empty() ? s.shown : s.shown + " " + s.unit; }

ToolError outOfRange(HostedEffect& host, int index, const std::string& value) {
    std::string low = described(shownAt(host, index, 0.0f));
    std::string high = described(shownAt(host, index, 1.0f));
    return usageError(host.parameterName(index) + "=" + value + " is outside its range, " + low +
                      " to " + high);
}

// The trial value in the middle of the run of trial values showing text.
float byText(HostedEffect& host, int index, const std::string& value,
             const std::vector<Shown>& grid) {
    std::string wanted = lower(trimmed(value));
    const std::string unit = lower(grid.front().unit);
    if (!unit.empty() && wanted.size() > unit.size() &&
        wanted.compare(wanted.size() - unit.size(), unit.size(), unit) == 0)
        wanted = trimmed(wanted.substr(0, wanted.size() - unit.size()));
    for (size_t i = 0; i < grid.size(); ++i) {
        if (grid[i].text != wanted) continue;
        size_t j = i;
        while (j + 1 < grid.size() && grid[j + 1].text == wanted) ++j;
        return static_cast<float>((i + j) / 2) / gridSteps;
    }
    const bool shownAsNumber = std::all_of(
        grid.begin(), grid.end(), [](const Shown& s) { return std::isfinite(s.quantity); });
    if (shownAsNumber)
        throw usageError("the value of " + host.parameterName(index) + " must be a number, not '" +
                         value + "'");
    throw outOfRange(host, index, value);
}

}  // namespace

float normalizedValueFor(HostedEffect& host, int index, const std::string& value) {
    double number = 0.0;
    std::string unit;
    const bool numeric = splitNumber(value, number, unit);
    if (numeric && unit.empty() && number >= 0.0 && number <= 1.0)
        return static_cast<float>(number);

    std::vector<Shown> grid;
    for (int i = 0; i <= gridSteps; ++i)
        grid.push_back(shownAt(host, index, static_cast<float>(i) / gridSteps));
    const bool shownAsNumber = std::all_of(
        grid.begin(), grid.end(), [](const Shown& s) { return std::isfinite(s.quantity); });
    if (!numeric || !shownAsNumber) return byText(host, index, value, grid);

    Unit given = unitOf(unit);
    if (unit.empty()) {
        // A bare number outside 0 to 1 is meant in the parameter's own unit, when it has one.
        if (lower(grid.front().unit) != lower(grid.back().unit))
            throw usageError("the value of " + host.parameterName(index) + " needs its unit (" +
                             grid.front().unit + " or " + grid.back().unit +
                             "), or is a normalized number from 0 to 1");
        given = unitOf(grid.front().unit);
    }
    for (const Shown& s : {grid.front(), grid.back()})
        if (given.family != s.family && !(unit.empty() && s.family.empty()))
            throw usageError("the value of " + host.parameterName(index) + " is in " +
                             (s.unit.empty() ? std::string("no unit") : s.unit) + ", not " + unit);
    const double target = number * given.factor;
    // Two neighbouring trial values whose quantities enclose the target; then halve.
    for (int i = 0; i < gridSteps; ++i) {
        double a = grid[static_cast<size_t>(i)].quantity,
               b = grid[static_cast<size_t>(i) + 1].quantity;
        if (!((a <= target && target <= b) || (b <= target && target <= a))) continue;
        if (a == target) return static_cast<float>(i) / gridSteps;
        if (b == target) return static_cast<float>(i + 1) / gridSteps;
        const bool rising = b > a;
        float lo = static_cast<float>(i) / gridSteps, hi = static_cast<float>(i + 1) / gridSteps;
        for (int k = 0; k < bisections && hi - lo > 0.0f; ++k) {
            float mid = 0.5f * (lo + hi);
            if (mid <= lo || mid >= hi) break;
            double q = shownAt(host, index, mid).quantity;
            if ((q < target) == rising)
                lo = mid;
            else
                hi = mid;
        }
        // The side whose text is nearer the target; hi on a tie, where the text first reaches it.
        double qLo = shownAt(host, index, lo).quantity, qHi = shownAt(host, index, hi).quantity;
        return std::fabs(qLo - target) < std::fabs(qHi - target) ? lo : hi;
    }
    throw outOfRange(host, index, value);
}
