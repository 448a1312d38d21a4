// The search of the lists over a large equipment file on real files: a
// search that finds nothing reads every record and its notes once, so it is
// set against a plain sequential read of the data and memo files in the same
// run. The heap the search takes, beyond what was held before it, is counted
// through the allocation functions.
//
//   bench_find RECORDS DIR [RUNS]   (DIR keeps the sample file between runs;
//   each run times a plain read and then the search; the median ratio is
//   printed)
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "app/find.h"
#include "bench/bench_files.h"
#include "engine/format/datafile.h"
#include "engine/format/memofile.h"
#include "engine/ops/records.h"

namespace {

// Heap bytes in use and the most in use since the last reset.
std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void Took(void* p) {
  if (p == nullptr) return;
  const size_t now = in_use += malloc_usable_size(p);
  size_t was = peak;
  while (now > was && !peak.compare_exchange_weak(was, now)) {
  }
}

}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  Took(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p != nullptr) in_use -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace lenslog {
namespace {

constexpr double kGoal = 2.0;

struct Search {
  const char* what;
  const char* text;
};

// The texts no sample record holds: one with letters, and one that could be
// a cost, for which every record's cost is printed and looked in too.
constexpr Search kSearches[] = {
    {"a text with letters", "NO SUCH TEXT"},
    {"a text that could be a cost", "$9,999,999.98"},
};

// Wall-clock and processor time of one call: on a busy machine the
// processor time of both sides is the steadier ratio.
struct Times {
  double wall = 0;
  double cpu = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
Times Timed(F f) {
  const double cpu = CpuSeconds();
  const Stopwatch watch;
  f();
  return {watch.Seconds(), CpuSeconds() - cpu};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The files are read apart while the equipment file is closed: an open one
// is locked.
int Run(uint32_t records, const std::string& dir, int runs) {
  const std::string path = SampleFile(dir, records);
  const std::string memo = path.substr(0, path.size() - 3) + "MEM";
  auto plain_read = [&] { return Timed([&] { PlainRead(path), PlainRead(memo); }); };
  (void)plain_read();  // the page cache warm for both
  std::printf("search of the lists over %u records, finding nothing, against a plain read of %s and %s\n",
              records, path.c_str(), memo.c_str());
  for (const Search& s : kSearches) {
    std::vector<double> wall, cpu;
    Times plain, search;
    size_t heap = 0;
    for (int r = 0; r < runs; ++r) {
      plain = plain_read();
      if (Open(ITM_FILE) != ErrorCode::kNone) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
      }
      const ItemMatcher matcher(s.text);
      const size_t before = in_use;
      peak = before;
      FindResult result;
      search = Timed([&] { result = FindNext(ITM_FILE, BY_DEPT, matcher, {}); });
      heap = peak - before;
      ITM_FILE.Close();
      if (result.outcome != FindOutcome::kNotFound) std::fprintf(stderr, "'%s' was found\n", s.text);
      wall.push_back(search.wall / plain.wall);
      cpu.push_back(search.cpu / plain.cpu);
    }
    const double median = Median(wall);
    std::printf("  %-28s \"%s\": %.1f ms against %.1f ms; search / plain read: median %.2f of %d runs"
                " (goal <= %.2f: %s), in processor time %.2f; heap taken %zu KB\n",
                s.what, s.text, search.wall * 1e3, plain.wall * 1e3, median, runs, kGoal,
                median <= kGoal ? "met" : "NOT met", Median(cpu), heap / 1024);
  }
  return 0;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  const int runs = argc == 4 ? std::atoi(argv[3]) : 5;
  if ((argc != 3 && argc != 4) || runs < 1) {
    std::fprintf(stderr, "usage: bench_find RECORDS DIR [RUNS]\n");
    return 2;
  }
  return lenslog::Run(uint32_t(std::strtoul(argv[1], nullptr, 10)), lenslog::AbsoluteDirectory(argv[2]), runs);
}
