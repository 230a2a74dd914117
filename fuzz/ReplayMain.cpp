// Runs a fuzz target's entry point once on every file of the given corpus folders (or files),
// without libFuzzer: the test builds replay the checked-in corpora under g++ and its sanitizers.
// Each input gets a heap buffer of exactly its size, as under libFuzzer, so reads past the end
// are caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool replay(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> contents{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    const auto input = std::make_unique<uint8_t[]>(contents.size());
    std::copy(contents.begin(), contents.end(), input.get());
    std::fprintf(stderr, "input %s\n", path.c_str());
    std::fflush(stderr);
    LLVMFuzzerTestOneInput(input.get(), contents.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(argv[i]);
        if (std::filesystem::is_directory(argument)) {
            for (const auto &entry : std::filesystem::directory_iterator(argument)) {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(argument);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    bool ok = true;
    for (const auto &input : inputs)
        ok = replay(input) && ok;
    std::printf("replayed %zu inputs\n", inputs.size());
    return ok ? 0 : 1;
}
