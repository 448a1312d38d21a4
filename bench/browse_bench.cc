// The department browse, headless, over a large equipment file on real
// files: the time of each step the operator takes and the reads it costs,
// counted through the files layer (what is read from a mapping of a file,
// as the Present Value count and the key's node cache read, is not among
// them). The opening step counts the Present Value; it is set against a
// plain sequential read of the data file in the same run.
//
//   bench_browse RECORDS DIR [RUNS]   (DIR keeps the sample file between
//   runs; with RUNS the browse is run that many times, each against a plain
//   read just before it, and the median ratio is printed too)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "app/procedures.h"
#include "bench/bench_files.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/scripted_keyboard.h"

namespace lenslog {
namespace {

using namespace keys;

// What one step cost: the time and the reads of each file.
struct Step {
  std::string name;
  double seconds = 0;
  ReadCount data, key, memo;
};

// The keys of the run, each with the name of its step; a key typed
// quickly is part of the step of the key before it.
struct ScriptKey {
  KeyCode key;
  const char* step;  // nullptr: the same step as the key before
  uint64_t after_ms = 1000;
};

std::vector<ScriptKey> Script() {
  std::vector<ScriptKey> script = {{kPgDn, "PgDn"}, {kPgDn, "PgDn again"}};
  for (int i = 0; i < 9; ++i) script.push_back({kDown, i == 0 ? "Down within the page (x9)" : nullptr});
  script.push_back({kDown, "Down at the edge"});
  script.push_back({kPgUp, "PgUp"});
  script.push_back({'T', "locator \"TEACH\" typed quickly"});
  for (char c : std::string("EACH")) script.push_back({KeyCode(uint8_t(c)), nullptr, 10});
  script.push_back({kEnter, "Enter to the form"});
  script.push_back({kEsc, "Esc back to the list"});
  script.push_back({kCtrlPgDn, "Ctrl-PgDn (last page)"});
  script.push_back({kCtrlPgUp, "Ctrl-PgUp (first page)"});
  script.push_back({kEsc, nullptr});  // leaves the browse
  return script;
}

class StepRecorder {
 public:
  StepRecorder(CountingFiles& files, const ScriptedKeyboard& keyboard, std::vector<ScriptKey> script)
      : files_(files), keyboard_(keyboard), script_(std::move(script)), total_(script_.size()) {
    steps_.push_back(Named("open (Present Value count, first page)"));
  }

  // Called while the browse waits for a key: what was done since the last
  // wait belongs to the step of the last key taken.
  void Waiting() {
    const size_t taken = total_ - keyboard_.Remaining();
    if (taken > 0 && taken > taken_) {
      for (size_t k = taken_; k < taken; ++k) {
        if (script_[k].step != nullptr) steps_.push_back(Named(script_[k].step));
      }
      taken_ = taken;
    }
    Step& step = steps_.back();
    step.seconds += watch_.Seconds();
    Add(step.data, files_.ReadsOf("DAT"));
    Add(step.key, files_.ReadsOf("K01"));
    Add(step.memo, files_.ReadsOf("MEM"));
    files_.Reset();
    watch_ = Stopwatch();
  }
  void Start() {
    files_.Reset();
    watch_ = Stopwatch();
  }
  const std::vector<Step>& steps() const { return steps_; }

 private:
  static Step Named(const char* name) {
    Step step;
    step.name = name;
    return step;
  }
  static void Add(ReadCount& to, const ReadCount& from) {
    to.calls += from.calls;
    to.bytes += from.bytes;
  }

  CountingFiles& files_;
  const ScriptedKeyboard& keyboard_;
  std::vector<ScriptKey> script_;
  size_t total_;
  size_t taken_ = 0;
  std::vector<Step> steps_;
  Stopwatch watch_;
};

// One scripted browse over the open-ready sample: its steps and the shape
// of the department key; nullopt when the file cannot be opened.
struct BrowseRun {
  std::vector<Step> steps;
  KeyHeader by_dept;
};

std::optional<BrowseRun> BrowseOnce(const std::string& dir, const std::string& path) {
  CountingFiles files;
  SetFiles(&files);
  SetDataDirectory(dir);
  FixedClock clock;
  SetClock(&clock);
  ScriptedKeyboard keyboard(clock);
  const std::vector<ScriptKey> script = Script();
  for (const ScriptKey& k : script) keyboard.Key(k.key, k.after_ms);
  SetKeyboard(&keyboard);
  std::optional<BrowseRun> run;
  if (Open(ITM_FILE) != ErrorCode::kNone) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
  } else {
    StepRecorder recorder(files, keyboard, script);
    keyboard.SetIdleHook([&recorder] { recorder.Waiting(); });
    recorder.Start();
    SHO_DEPT();
    keyboard.SetIdleHook({});
    run = BrowseRun{recorder.steps(), ITM_FILE.key(0).header()};
    ITM_FILE.Close();
  }
  SetKeyboard(nullptr);
  SetClock(nullptr);
  SetFiles(nullptr);
  return run;
}

constexpr double kGoal = 1.2;

const char* Verdict(double ratio) { return ratio <= kGoal ? "met" : "NOT met"; }

int Run(uint32_t records, const std::string& dir, int runs) {
  const std::string path = SampleFile(dir, records);
  const size_t record_bytes = kRecordPrefixSize + kEquipmentDecl.record_length;
  (void)PlainRead(path);  // the page cache warm for both
  // Each run's opening against a plain read just before it.
  std::vector<double> ratios;
  double plain = 0;
  std::optional<BrowseRun> run;
  for (int r = 0; r < runs; ++r) {
    plain = PlainRead(path);
    run = BrowseOnce(dir, path);
    if (!run) return 1;
    ratios.push_back(run->steps.front().seconds / plain);
  }

  std::printf("department browse over %u records (a record is %zu bytes)\n", records, record_bytes);
  std::printf("  %-40s %10s %14s %12s %12s\n", "step", "ms", "records read", "key reads", "memo reads");
  for (const Step& s : run->steps) {
    std::printf("  %-40s %10.3f %14.1f %12llu %12llu\n", s.name.c_str(), s.seconds * 1e3,
                double(s.data.bytes) / double(record_bytes), (unsigned long long)s.key.calls,
                (unsigned long long)s.memo.calls);
  }
  const KeyHeader& by_dept = run->by_dept;
  std::printf("  the department key: depth %u (one key walk reads %u nodes), %u nodes of %u entries at most\n",
              unsigned(by_dept.depth), unsigned(by_dept.depth), unsigned(by_dept.nodes), unsigned(by_dept.max_entries));
  std::printf("  plain sequential read of the data file: %.3f ms; open / plain read: %.2f (goal <= %.2f: %s)\n",
              plain * 1e3, ratios.back(), kGoal, Verdict(ratios.back()));
  if (runs > 1) {
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("  open / plain read over %d runs: median %.2f, from %.2f to %.2f (goal <= %.2f: %s)\n", runs,
                median, ratios.front(), ratios.back(), kGoal, Verdict(median));
  }
  return 0;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  const int runs = argc == 4 ? std::atoi(argv[3]) : 1;
  if ((argc != 3 && argc != 4) || runs < 1) {
    std::fprintf(stderr, "usage: bench_browse RECORDS DIR [RUNS]\n");
    return 2;
  }
  return lenslog::Run(uint32_t(std::strtoul(argv[1], nullptr, 10)), lenslog::AbsoluteDirectory(argv[2]), runs);
}
