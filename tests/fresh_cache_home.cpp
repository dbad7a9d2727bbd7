// Every test program keeps its builds in a cache folder of its own, made fresh as it starts
// and removed as it ends: no test writes into the user's cache, finds a build kept by an
// earlier run instead of running the compiler, or depends on what another test kept. The
// programs a test starts (the application, death tests' children) share the folder of the
// test that started them.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* k_owner = "VELLUMAR_TEST_CACHE_OWNER";

struct FreshCacheHome {
    std::filesystem::path folder;

    FreshCacheHome() {
        if (getenv(k_owner) != nullptr) return;  // a child of a test: its parent's folder
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/vellumar-test-cache-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            // Never the user's cache: nothing is kept rather than that.
            setenv("XDG_CACHE_HOME", "/dev/null/vellumar-test-cache", 1);
            return;
        }
        folder = pattern;
        setenv("XDG_CACHE_HOME", pattern.c_str(), 1);
        setenv(k_owner, std::to_string(getpid()).c_str(), 1);
    }

    ~FreshCacheHome() {
        const char* owner = getenv(k_owner);
        std::error_code ec;
        if (!folder.empty() && owner != nullptr && owner == std::to_string(getpid()))
            std::filesystem::remove_all(folder, ec);
    }
};

const FreshCacheHome fresh_cache_home;

}  // namespace
