#pragma once
// A console reporter that also keeps each benchmark's mean real time per iteration over its
// repetitions, so a benchmark program can print the ratio of two of them after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        Mean& mean = times[run.run_name.function_name];
        mean.sum += run.GetAdjustedRealTime();
        ++mean.count;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // The mean time of the named benchmark, or -1 when it did not run.
  double Time(const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() || it->second.count == 0 ? -1.0 : it->second.sum / it->second.count;
  }

 private:
  struct Mean {
    double sum = 0;
    int count = 0;
  };
  std::map<std::string, Mean> times;
};
