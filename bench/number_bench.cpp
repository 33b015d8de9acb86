// Per-call cost of the number display form and the number grammar, each run
// beside the C library call that does the nearest job on the same inputs, so
// that bench/run can report a ratio that a busy machine does not move much.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/number_form.hpp"
#include "forms/scan.hpp"

namespace ninthwise {
namespace {

// What the game prints: addends, sums and decoys from 0 to 198, and scores.
std::vector<Number> game_values() {
  std::vector<Number> values;
  for (int i = 0; i <= 198; ++i) values.push_back(static_cast<Number>(i));
  return values;
}

// Finite floats of every magnitude (random bit patterns) mixed with short
// decimal fractions, the values a program that computes would print.
std::vector<Number> spread_values() {
  std::vector<Number> values;
  std::uint32_t state = 2463534242u;
  while (values.size() < 4096) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const Number from_bits = std::bit_cast<Number>(state);
    if (std::isfinite(from_bits)) values.push_back(from_bits);
    values.push_back(static_cast<Number>(state % 100000) / 1000.0f);
  }
  return values;
}

void run_format(benchmark::State& state, const std::vector<Number>& values) {
  std::size_t i = 0;
  for (auto _ : state) {
    Text text = format_number(values[i]);
    benchmark::DoNotOptimize(text);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

void run_snprintf(benchmark::State& state, const std::vector<Number>& values) {
  std::size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    const int length = std::snprintf(buffer, sizeof buffer, "%.7G", values[i]);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}

// Texts both readers take the same way: no blanks inside, no D exponent, no
// radix or type suffix.
std::vector<std::string> typical_texts() { return {"2", "1.5", "123"}; }

// More than the 18 significant digits that are kept, and exponents.
std::vector<std::string> long_texts() {
  return {
      "123456789012345678901234",
      "3.14159265358979323846264",
      "-0.000000000000000000012345678901234567",
      "6.02214076E+23",
      "1.602176634E-19",
      "98765432109876543210E-5",
  };
}

void run_scan(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::size_t position = 0;
    const Number value = scan_number(texts[i], position);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(position);
    i = i + 1 == texts.size() ? 0 : i + 1;
  }
}

void run_strtod(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = nullptr;
    const double value = std::strtod(texts[i].c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    i = i + 1 == texts.size() ? 0 : i + 1;
  }
}

}  // namespace
}  // namespace ninthwise

// Each measured call is registered right before its anchor, so both see the
// same state of the machine; bench/run pairs them by the part after the slash.
int main(int argc, char** argv) {
  using namespace ninthwise;
  const std::vector<Number> game = game_values();
  const std::vector<Number> spread = spread_values();
  const std::vector<std::string> typical = typical_texts();
  const std::vector<std::string> long_ones = long_texts();

  benchmark::RegisterBenchmark("format_number/game", run_format, game);
  benchmark::RegisterBenchmark("snprintf/game", run_snprintf, game);
  benchmark::RegisterBenchmark("format_number/spread", run_format, spread);
  benchmark::RegisterBenchmark("snprintf/spread", run_snprintf, spread);
  benchmark::RegisterBenchmark("scan_number/typical", run_scan, typical);
  benchmark::RegisterBenchmark("strtod/typical", run_strtod, typical);
  benchmark::RegisterBenchmark("scan_number/long", run_scan, long_ones);
  benchmark::RegisterBenchmark("strtod/long", run_strtod, long_ones);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
