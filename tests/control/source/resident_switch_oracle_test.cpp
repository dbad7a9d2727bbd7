// The resident compiler's switch: with VELLUMAR_RESIDENT_COMPILER=0 every build of an open
// source, the first and each after a save, is fontmake's own run, and no resident process
// is started; without it the source's saves are built by one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "source/background_compile.h"
#include "source/load_font.h"
#include "source_fixtures.h"
#include "test_files.h"

namespace resident_switch_test {

using namespace control;
using namespace control::testutil;
namespace fs = std::filesystem;

/// How many processes run the resident compiler's script for this program (each is told
/// its parent's id on its command line).
std::size_t resident_processes() {
    const std::string parent = std::string("--parent") + '\0' + std::to_string(::getpid()) + '\0';
    std::size_t count = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string line = text.str();
        if (line.find("vellumar resident compiler") != std::string::npos && line.find(parent) != std::string::npos)
            ++count;
    }
    ::closedir(proc);
    return count;
}

TEST(ResidentSwitch, OffEveryBuildIsFontmakesAndNoResidentProcessRuns) {
    const fs::path fixture = testfiles::fixture("resident/source");
    ASSERT_TRUE(fs::exists(fixture / "Resident.designspace")) << "repository fixture missing: " << fixture;
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "switched off" : "switched on");
        const ScopedEnv env("VELLUMAR_RESIDENT_COMPILER", off ? "0" : nullptr);
        TempFolder tmp;
        const fs::path source = tmp / "source";
        fs::copy(fixture, source, fs::copy_options::recursive);
        // Features of their own: no build kept by an earlier case or test stands in.
        std::ofstream(source / "Resident-Light.ufo/features.fea", std::ios::app) << (off ? "# off\n" : "# on\n");
        LoadedFont opened = open_compiling(source / "Resident.designspace");
        ASSERT_EQ(wait_for_compilation(opened).status, (CompileStatus{CompileState::Ready, ""}));
        EXPECT_EQ(opened.compile->resident() == nullptr, off);
        // A save: the source read again while the font before it is still open, as a reload does.
        std::ofstream(source / "Resident-Bold.ufo/features.fea", std::ios::app) << "# saved\n";
        LoadedFont saved = open_compiling(source / "Resident.designspace");
        ASSERT_EQ(wait_for_compilation(saved).status, (CompileStatus{CompileState::Ready, ""}));
        EXPECT_EQ(saved.compile->resident() == nullptr, off);
        EXPECT_EQ(resident_processes(), off ? 0u : 1u);
    }
}

}  // namespace resident_switch_test
