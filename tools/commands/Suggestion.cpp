/*
 * Finds the known name nearest to a mistyped one and words it as a hint that can end an error
 * message. didYouMean relies on closestName, which lower-cases both sides and keeps the name with
 * the smallest edit distance, provided it is within a limit that grows with the typed length.
 */
#include "tools/commands/Suggestion.h"
#include "tools/support/LowerCase.h"

#include <algorithm>
#include <cctype>

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) from a to b.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours in the wrong order count as one edit: "hlal" is 1 away from "hall",
            // where plain substitutions would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string closestName(const std::string& typed, const std::vector<std::string>& names) {
    const std::string t = lower(typed);
    // A third of the word may be wrong, at least one letter.
    const size_t allowed = std::max<size_t>(1, t.size() / 3);
    std::string best;
    // Starting one past the limit lets the strict comparison below refuse names that are too far
    // and keep the first of equals.
    size_t bestDistance = allowed + 1;
    for (const std::string& name : names) {
        size_t d = editDistance(t, lower(name));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

std::string didYouMean(const std::string& typed, const std::vector<std::string>& names) {
    std::string near = closestName(typed, names);
    return near.empty() ? std::string() : "; did you mean '" + near + "'?";
}
