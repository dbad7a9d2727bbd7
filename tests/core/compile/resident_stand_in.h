#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/build_test_support.h"

namespace core::testing {

/// A stand-in interpreter: a Python program (not the resident script) that answers as `body`
/// says. It is run as "stand-in -c SCRIPT --parent PID", as the real one is.
inline std::string resident_stand_in(const TempFolder& folder, const std::string& name, const std::string& body) {
    const std::filesystem::path path = folder.path / name;
    std::ofstream(path) << "#!/usr/bin/python3\n"
                           "import json, os, signal, sys, time\n"
                           "out = os.fdopen(3, 'w', buffering=1)\n"
                           "def answer(v):\n"
                           "    out.write(json.dumps(v) + '\\n'); out.flush()\n"
                        << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

/// The start of a stand-in that says it is ready and reads each request as `r` (a cancel
/// line is none: it comes after the request it names).
inline constexpr const char* k_stand_in_answers_each =
    "answer({'ready': True, 'version': 'stand-in'})\n"
    "for line in sys.stdin:\n"
    "    r = json.loads(line)\n"
    "    if 'cancel' in r: continue\n";

}  // namespace core::testing
