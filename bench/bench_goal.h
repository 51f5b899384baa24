// The goals of the benchmark programs. A benchmark records each goal it checks once its timed
// loop has run; the program's main runs every benchmark, then prints one line per goal on
// standard output,
//
//     GOAL <name> figure=<number><unit> bare=<number><unit> ratio=<number> goal=<op><number>
//     met=<yes|no>
//
// (bare=- ratio=- for a goal with an absolute bound, unless a bare is shown beside it for
// reference), and exits with status 1 when any goal was missed, after printing every line. A
// goal's bound is a ceiling ("goal=<=1.1"), a floor ("goal=>=500") or a band, both at once,
// printed as its floor and ceiling joined by two dots with no operator ("goal=3.8..4": met when
// 3.8 <= the figure <= 4), so that a count that must stay near a rate also fails when it drops.
// scripts/bench.sh gathers these lines into one table.
//
// Google Benchmark calls a benchmark function several times while it settles on an iteration
// count; a goal recorded again under the same name replaces the earlier record, so the line shows
// the final run. Goal names are single words (no spaces): "present_still_normal".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace fenlow_bench
{

// One recorded goal. A ratio goal compares figure / bare with bound; an absolute goal (no bare)
// compares figure itself.
struct Goal {
    std::string name;
    double figure = 0;
    double bare = 0;
    bool has_bare = false;
    // With a bare: the bound applies to the figure itself, and the bare is shown beside it for
    // reference (a count that must stay 0 beside the same count without the feature).
    bool bare_for_reference = false;
    std::string unit;
    bool at_least = false; // the bound is a floor ("goal=>=") rather than a ceiling
    double bound = 0;
    bool band = false; // a band: at least lowest and at most bound ("goal=<lowest>..<bound>")
    double lowest = 0;
    // Set when the benchmark could not measure (its screen did not open, say): the goal is
    // printed with figure=- and counts as missed.
    bool unmeasured = false;

    double ratio() const { return bare > 0 ? figure / bare : INFINITY; }
    double compared() const { return has_bare && !bare_for_reference ? ratio() : figure; }
    bool met() const
    {
        if (unmeasured || std::isnan(compared()))
            return false;
        if (band)
            return compared() >= lowest && compared() <= bound;
        return at_least ? compared() >= bound : compared() <= bound;
    }
};

// Every goal recorded in this program, in the order first recorded.
inline std::vector<Goal> &Goals()
{
    static std::vector<Goal> goals;
    return goals;
}

inline void Record(Goal goal)
{
    for (Goal &kept : Goals()) {
        if (kept.name == goal.name) {
            kept = std::move(goal);
            return;
        }
    }
    Goals().push_back(std::move(goal));
}

// Goal: figure <= max_ratio x bare (both in unit, measured in the same run).
inline void GoalRatioAtMost(const std::string &name, double figure, double bare, const char *unit,
                            double max_ratio)
{
    Goal goal;
    goal.name = name;
    goal.figure = figure;
    goal.bare = bare;
    goal.has_bare = true;
    goal.unit = unit;
    goal.bound = max_ratio;
    Record(goal);
}

// Goal: figure <= bound, with no bare.
inline void GoalAtMost(const std::string &name, double figure, const char *unit, double bound)
{
    Goal goal;
    goal.name = name;
    goal.figure = figure;
    goal.unit = unit;
    goal.bound = bound;
    Record(goal);
}

// Goal: figure <= bound, as GoalAtMost, with the bare measured in the same run shown beside it;
// the ratio is printed as "-" when the bare is 0.
inline void GoalAtMostBesideBare(const std::string &name, double figure, double bare,
                                 const char *unit, double bound)
{
    Goal goal;
    goal.name = name;
    goal.figure = figure;
    goal.bare = bare;
    goal.has_bare = true;
    goal.bare_for_reference = true;
    goal.unit = unit;
    goal.bound = bound;
    Record(goal);
}

// Goal: figure >= bound, with no bare.
inline void GoalAtLeast(const std::string &name, double figure, const char *unit, double bound)
{
    Goal goal;
    goal.name = name;
    goal.figure = figure;
    goal.unit = unit;
    goal.at_least = true;
    goal.bound = bound;
    Record(goal);
}

// Goal: low <= figure <= high, with no bare.
inline void GoalWithin(const std::string &name, double figure, const char *unit, double low,
                       double high)
{
    Goal goal;
    goal.name = name;
    goal.figure = figure;
    goal.unit = unit;
    goal.band = true;
    goal.lowest = low;
    goal.bound = high;
    Record(goal);
}

// The band goal name could not be measured: it is reported missed, as GoalUnmeasured does.
inline void GoalWithinUnmeasured(const std::string &name, double low, double high)
{
    Goal goal;
    goal.name = name;
    goal.band = true;
    goal.lowest = low;
    goal.bound = high;
    goal.unmeasured = true;
    Record(goal);
}

// The goal could not be measured: it is reported missed. A benchmark that skips with an error
// calls this for each goal it would have checked, so a broken set-up never reads as a pass.
inline void GoalUnmeasured(const std::string &name, bool has_bare, double bound,
                           bool at_least = false)
{
    Goal goal;
    goal.name = name;
    goal.has_bare = has_bare;
    goal.at_least = at_least;
    goal.bound = bound;
    goal.unmeasured = true;
    Record(goal);
}

// The median of samples (the mean of the middle two for an even count); 0 for none.
inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const size_t mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(mid), samples.end());
    double median = samples[mid];
    if (samples.size() % 2 == 0) {
        median = (median +
                  *std::max_element(samples.begin(), samples.begin() + static_cast<long>(mid))) /
                 2;
    }
    return median;
}

// A number as the GOAL line writes it: up to four significant digits, no exponent for the sizes
// benchmarks report.
inline std::string FormatNumber(double value)
{
    char text[64];
    if (std::isinf(value))
        return "inf";
    if (std::fabs(value) >= 1e4 || value == std::floor(value))
        std::snprintf(text, sizeof(text), "%.0f", value);
    else
        std::snprintf(text, sizeof(text), "%.4g", value);
    return text;
}

inline std::string GoalLine(const Goal &goal)
{
    std::string line = "GOAL " + goal.name + " figure=";
    line += goal.unmeasured ? "-" : FormatNumber(goal.figure) + goal.unit;
    if (goal.has_bare && !goal.unmeasured) {
        line += " bare=" + FormatNumber(goal.bare) + goal.unit;
        line +=
            " ratio=" + (goal.bare_for_reference && goal.bare == 0 ? std::string("-")
                                                                   : FormatNumber(goal.ratio()));
    } else {
        line += " bare=- ratio=-";
    }
    if (goal.band)
        line += " goal=" + FormatNumber(goal.lowest) + ".." + FormatNumber(goal.bound);
    else
        line += std::string(" goal=") + (goal.at_least ? ">=" : "<=") + FormatNumber(goal.bound);
    line += goal.met() ? " met=yes" : " met=no";
    return line;
}

// The main of every benchmark program: runs the benchmarks the command line selects, prints the
// GOAL lines and returns 1 when any goal was missed (0 otherwise).
inline int RunBenchmarksAndReportGoals(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    bool all_met = true;
    for (const Goal &goal : Goals()) {
        std::printf("%s\n", GoalLine(goal).c_str());
        all_met = all_met && goal.met();
    }
    std::fflush(stdout);
    return all_met ? 0 : 1;
}

} // namespace fenlow_bench
