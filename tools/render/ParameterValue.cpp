#include "tools/render/ParameterValue.h"

#include "engine/ParameterTable.h"
#include "tools/render/ReverbParameters.h"
#include "tools/support/NumberText.h"

#include "tools/commands/CommandLine.h"
#include "hostkit/HostedEffect.h"
#include "tools/support/ToolError.h"
#include "tools/support/LowerCase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Trial values across the range; the search then narrows between two neighbours.
constexpr int gridSteps = 1000;
constexpr int bisections = 40;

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

// @X: X exactly as float32, from 0 to 1.
float normalizedForm(HostedEffect& host, int index, const std::string& typed) {
    const std::string digits = trimmed(typed.substr(1));
    double number = 0.0;
    std::string rest;
    if (!splitDecimal(digits, number, rest) || !rest.empty())
        throw usageError(host.parameterName(index) + "=" + typed + ": after " + normalizedMark +
                         " comes a normalized number from 0 to 1");
    const float x = std::strtof(digits.c_str(), nullptr);
    if (!(x >= 0.0f && x <= 1.0f))
        throw usageError(host.parameterName(index) + "=" + typed +
                         " is outside the normalized range, 0 to 1");
    return x + 0.0f;  // -0 is 0
}

// The first float in (from, to] at which past holds, past false at from and true at to.
template <typename Past> float firstPast(float from, float to, Past past) {
    for (int k = 0; k < bisections; ++k) {
        const float mid = from + 0.5f * (to - from);
        if (mid == from || mid == to) break;
        if (past(mid))
            to = mid;
        else
            from = mid;
    }
    return to;
}

// Inside grid cell i, whose quantities enclose target: the middle of the run of values whose
// text shows target exactly, or, where no text shows it (between two display steps), the value
// where the texts cross it, on the side nearer the target.
float nearTarget(HostedEffect& host, int index, const std::vector<Shown>& grid, int i,
                 double target) {
    auto quantityAt = [&](float x) { return shownAt(host, index, x).quantity; };
    auto xOf = [](int k) { return static_cast<float>(k) / gridSteps; };
    const double a = grid[static_cast<size_t>(i)].quantity;
    const double b = grid[static_cast<size_t>(i) + 1].quantity;
    const double toward = b >= a ? 1.0 : -1.0;  // the texts rise or fall across the cell
    const float lo = xOf(i);
    // The run starts where the texts reach the target and ends where they pass it.
    const float reach = a == target ? lo : firstPast(lo, xOf(i + 1), [&](float x) {
        return toward * (quantityAt(x) - target) >= 0.0;
    });
    if (quantityAt(reach) != target) {
        const float before = std::nextafter(reach, -1.0f);
        return std::fabs(quantityAt(before) - target) < std::fabs(quantityAt(reach) - target)
                   ? before
                   : reach;
    }
    int k = i + 1;
    while (k < gridSteps && grid[static_cast<size_t>(k)].quantity == target) ++k;
    const float passed = grid[static_cast<size_t>(k)].quantity == target
                             ? xOf(k)
                             : firstPast(xOf(k - 1), xOf(k), [&](float x) {
                                   return toward * (quantityAt(x) - target) > 0.0;
                               });
    const float last =
        grid[static_cast<size_t>(k)].quantity == target ? passed : std::nextafter(passed, -1.0f);
    // A run cut off by an end of the range (1.00 shows from 0.995 to the end at 1) is as wide
    // as its neighbour: its middle is where the whole rounding range's would be.
    if (last == 1.0f && reach > 0.0f) {
        const double shownBefore = quantityAt(std::nextafter(reach, -1.0f));
        const float start = toward * (quantityAt(0.0f) - shownBefore) >= 0.0
                                ? 0.0f
                                : firstPast(0.0f, reach, [&](float x) {
                                      return toward * (quantityAt(x) - shownBefore) >= 0.0;
                                  });
        return std::fmin(1.0f, reach + 0.5f * (reach - start));
    }
    if (reach == 0.0f && last < 1.0f) {
        const float next = std::nextafter(last, 2.0f);
        const double shownAfter = quantityAt(next);
        const float end = firstPast(
            next, 1.0f, [&](float x) { return toward * (quantityAt(x) - shownAfter) > 0.0; });
        return std::fmax(0.0f, last - 0.5f * (end - next));
    }
    return reach + 0.5f * (last - reach);
}

}  // namespace

float normalizedValueFor(HostedEffect& host, int index, const std::string& value) {
    const std::string typed = trimmed(value);
    if (!typed.empty() && typed[0] == normalizedMark) return normalizedForm(host, index, typed);
    if (isOwnReverb(host)) return ownNormalizedFor(index, typed);

    double number = 0.0;
    std::string unit;
    const bool numeric = splitDecimal(typed, number, unit);
    std::vector<Shown> grid;
    for (int i = 0; i <= gridSteps; ++i)
        grid.push_back(shownAt(host, index, static_cast<float>(i) / gridSteps));
    const bool shownAsNumber = std::all_of(
        grid.begin(), grid.end(), [](const Shown& s) { return std::isfinite(s.quantity); });
    if (!numeric || !shownAsNumber) return byText(host, index, typed, grid);

    Unit given = unitOf(unit);
    if (unit.empty()) {
        // A plain number is meant in the parameter's own unit, whatever its size.
        if (lower(grid.front().unit) != lower(grid.back().unit))
            throw usageError("the value of " + host.parameterName(index) + " needs its unit (" +
                             grid.front().unit + " or " + grid.back().unit + "), or is given as " +
                             normalizedMark + "X, X normalized from 0 to 1");
        given = unitOf(grid.front().unit);
    }
    for (const Shown& s : {grid.front(), grid.back()})
        if (given.family != s.family && !(unit.empty() && s.family.empty()))
            throw usageError("the value of " + host.parameterName(index) + " is in " +
                             (s.unit.empty() ? std::string("no unit") : s.unit) + ", not " + unit);
    const double target = number * given.factor;
    for (int i = 0; i < gridSteps; ++i) {
        const double a = grid[static_cast<size_t>(i)].quantity;
        const double b = grid[static_cast<size_t>(i) + 1].quantity;
        if (!((a <= target && target <= b) || (b <= target && target <= a))) continue;
        return nearTarget(host, index, grid, i, target);
    }
    throw outOfRange(host, index, value);
}

ParameterSnapshot snapshotParameters(HostedEffect& host) {
    ParameterSnapshot s;
    if (isOwnReverb(host)) {
        s.values.resize(parameterCountTotal);
        s.fields = ownFields(host, s.values.data());
        if (s.fields) return s;
    }
    s.values.clear();
    for (int i = 0; i < host.parameterCount(); ++i) s.values.push_back(host.parameterValue(i));
    return s;
}

std::string changedSettings(HostedEffect& host, const ParameterSnapshot& before) {
    const ParameterSnapshot now = snapshotParameters(host);
    std::string options;
    for (size_t i = 0; i < now.values.size() && i < before.values.size(); ++i) {
        const int index = static_cast<int>(i);
        const float v = now.values[i];
        if (std::bit_cast<uint32_t>(v) == std::bit_cast<uint32_t>(before.values[i])) continue;
        std::string value = now.fields ? ownSettingForField(index, v) : std::string();
        // Nine significant digits give every float back exactly.
        if (value.empty())
            value = normalizedMark + significantText(host.parameterValue(index) + 0.0f, 9);
        options += " --set '" + host.parameterName(index) + "=" + value + "'";
    }
    return options;
}

bool splitDecimal(const std::string& text, double& number, std::string& unit) {
    const std::string t = trimmed(text);
    size_t at = 0;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
    // Hexadecimal is no decimal: "0x10" is refused, not read as 0 with a unit.
    if (t.compare(at, 2, "0x") == 0 || t.compare(at, 2, "0X") == 0) return false;
    const size_t digitsFrom = at;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    size_t digits = at - digitsFrom;
    if (at < t.size() && t[at] == '.') {
        const size_t fractionFrom = ++at;
        while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
        digits += at - fractionFrom;
    }
    if (digits == 0) return false;
    // An exponent only when digits follow it: "2e" is 2 with a unit "e".
    if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
        size_t e = at + 1;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
        if (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e]))) {
            while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e]))) ++e;
            at = e;
        }
    }
    // Too large for a double ("1e999") reads as infinity: a number, outside every range.
    number = std::strtod(t.substr(0, at).c_str(), nullptr);
    unit = trimmed(t.substr(at));
    return unit.empty() || std::isalpha(static_cast<unsigned char>(unit[0])) || unit == "%";
}
