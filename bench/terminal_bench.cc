// The terminal layer's costs: a full redraw, a keystroke typed into a field
// (one changed cell and the cursor), a wait with nothing changed, and key
// decoding. Bytes sent are reported per frame; a keystroke should cost one
// short run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/video.h"

namespace lenslog {
namespace {

// A screen like the program's: a frame, coloured areas, text everywhere.
VideoMemory BusyScreen() {
  VideoMemory video;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const bool edge = row == 1 || row == kRows || col == 1 || col == kCols;
      video.at(row, col) = {uint8_t(edge ? 0xCD : 'A' + (row * col) % 26),
                            uint8_t(row < 5 ? 0x3F : 0x1E + col / 20)};
    }
  }
  return video;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_frame"] =
      benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

void BM_FullRedraw(benchmark::State& state) {
  const VideoMemory video = BusyScreen();
  Renderer renderer({ColourMode(state.range(0)), false});
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    const std::string out = renderer.Frame(video);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_FullRedraw)
    ->Arg(int(ColourMode::kAnsi16))
    ->Arg(int(ColourMode::kTrueColour))
    ->Arg(int(ColourMode::kMonochrome));

void BM_TypingIntoAField(benchmark::State& state) {
  VideoMemory video = BusyScreen();
  Renderer renderer;
  renderer.Frame(video);
  const int row = 9, first = 21, width = 30;
  int at = 0;
  int pass = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    video.at(row, first + at) = {uint8_t(pass % 2 ? 'x' : 'y'), 0x13};
    if (at == width - 1) ++pass;
    at = (at + 1) % width;
    video.cursor().row = row;
    video.cursor().col = first + at;
    const std::string out = renderer.Frame(video);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_TypingIntoAField);

void BM_WaitWithNothingChanged(benchmark::State& state) {
  const VideoMemory video = BusyScreen();
  Renderer renderer;
  renderer.Frame(video);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Frame(video));
}
BENCHMARK(BM_WaitWithNothingChanged);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string input =
      "abc\r\x1b[A\x1b[1;5D\x1b[27;5;13~\x1b[97;5u\x1bOP\x1b[15;2~\xc3\xa9\x7f\t\x1b[Z";
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  for (auto _ : state) {
    out.clear();
    decoder.Feed(input, 0, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace
}  // namespace lenslog
