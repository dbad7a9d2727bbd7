// Runs a fuzz target on every file of its corpus, without a fuzzing engine: the test
// that keeps each input that once broke a reader from breaking it again.
//   fuzz_replay TARGET FILE_OR_FOLDER…
//   fuzz_replay --targets-of CORPUS_FOLDER DICT_FOLDER
// The second form checks that every folder of the corpus and every dictionary names a
// target this program holds, so that a target whose registration went is missed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "replay_targets.h"

namespace {

bool holds_target(std::string_view name) {
    const auto& targets = fuzz::replay_targets();
    return std::any_of(targets.begin(), targets.end(), [&](const fuzz::ReplayTarget& t) { return t.name == name; });
}

/// 0 when every folder of `corpus` and every `.dict` file of `dicts` is named for a target
/// of this program, and each target has both; else 1, each stray or missing one said.
int check_targets_of(const std::filesystem::path& corpus, const std::filesystem::path& dicts) {
    int status = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && !holds_target(name)) {
            std::fprintf(stderr, "replay: the corpus folder %s names no target of this program: its registration "
                                 "(vellumar_fuzz_target in fuzz/CMakeLists.txt) is missing\n", entry.path().c_str());
            status = 1;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(dicts, error)) {
        if (entry.path().extension() == ".dict" && !holds_target(entry.path().stem().string())) {
            std::fprintf(stderr, "replay: the dictionary %s names no target of this program\n", entry.path().c_str());
            status = 1;
        }
    }
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s or %s: %s\n", corpus.c_str(), dicts.c_str(),
                     error.message().c_str());
        return 1;
    }
    for (const fuzz::ReplayTarget& t : fuzz::replay_targets()) {
        const std::string name(t.name);
        if (!std::filesystem::is_directory(corpus / name) || !std::filesystem::is_regular_file(dicts / (name + ".dict"))) {
            std::fprintf(stderr, "replay: the target %s has no corpus folder or no dictionary\n", name.c_str());
            status = 1;
        }
    }
    if (status == 0) std::printf("%zu targets, each with its corpus and dictionary\n", fuzz::replay_targets().size());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--targets-of") return check_targets_of(argv[2], argv[3]);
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
