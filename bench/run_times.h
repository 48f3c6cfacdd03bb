// run_times: a console reporter that also keeps each benchmark's CPU time per iteration, so
// that a benchmark program can print its goal figure on its last line after the runs. CPU time,
// not real time: on a shared machine the time a run waits for a core is not its own. With
// --benchmark_repetitions the median of the repetitions is kept.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RunTimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations <= 0 || run.error_occurred) continue;
      const double perIteration = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Iteration) {
        single[name] = perIteration;
        // Keyed by the name as registered, without the run's settings.
        const std::string& registered = run.run_name.function_name;
        auto f = least.find(registered);
        if (f == least.end() || perIteration < f->second) least[registered] = perIteration;
        const double realPerIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto r = leastReal.find(registered);
        if (r == leastReal.end() || realPerIteration < r->second) leastReal[registered] = realPerIteration;
      }
      else if (run.aggregate_name == "median")
        median[name] = perIteration;
    }
  }

  // CPU seconds per iteration of the named benchmark (the median of its repetitions), 0 when it
  // did not run.
  double seconds(const std::string& name) const {
    auto m = median.find(name);
    if (m != median.end()) return m->second;
    auto s = single.find(name);
    return s != single.end() ? s->second : 0.0;
  }

  // The least CPU seconds per iteration of the runs of the named benchmark (registered more than
  // once), 0 when it did not run.
  double fastest(const std::string& name) const {
    auto f = least.find(name);
    return f != least.end() ? f->second : 0.0;
  }

  // The least real seconds per iteration of the runs of the named benchmark, 0 when it did not
  // run: the time waited, child processes' work included.
  double fastestReal(const std::string& name) const {
    auto f = leastReal.find(name);
    return f != leastReal.end() ? f->second : 0.0;
  }

 private:
  std::map<std::string, double> single, median, least, leastReal;
};
