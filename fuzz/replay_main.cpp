// Runs a fuzz target on every file of its corpus, without a fuzzing engine: the test
// that keeps each input that once broke a reader from breaking it again.
//   fuzz_replay TARGET FILE_OR_FOLDER…
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay_targets.h"

int main(int argc, char** argv) {
    const fuzz::ReplayTarget* target = nullptr;
    if (argc > 1)
        for (const fuzz::ReplayTarget& t : fuzz::replay_targets())
            if (t.name == argv[1]) target = &t;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FILE_OR_FOLDER…; targets:");
        for (const fuzz::ReplayTarget& t : fuzz::replay_targets())
            std::fprintf(stderr, " %.*s", static_cast<int>(t.name.size()), t.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path given = argv[i];
        std::error_code error;
        if (std::filesystem::is_directory(given, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(given, error)) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "replay: no such corpus: %s\n", given.c_str());
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: the corpus holds no input\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::filesystem::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 2;
        }
        // Named before it runs: a crash leaves this line as the last one.
        std::fprintf(stderr, "replay: %s\n", input.c_str());
        target->entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
