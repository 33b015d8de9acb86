// A fuzz target's inputs replayed once each, for a build without libFuzzer:
// each file named goes to the target's entry, in the order given. A broken
// promise ends the run as it would end the fuzzer's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target may prepare itself once, before its first input, as libFuzzer lets it.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool replay(const char* input) {
  std::ifstream file(input, std::ios::binary);
  if (!file.is_open()) {
    std::fprintf(stderr, "cannot read %s\n", input);
    return false;
  }
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(data.data(), data.size());
  std::printf("replayed %s (%zu bytes)\n", input, data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
    return 2;
  }
  // The inputs are opened by the names given, which a target that changes
  // its folder at start must be given whole.
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (!replay(argv[i])) return 1;
  }
  return 0;
}
