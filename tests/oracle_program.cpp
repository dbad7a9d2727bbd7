// Linked into the oracle programs, whose every test carries the label "oracle" (tests/CMakeLists.txt).
#include "test_files.h"

const bool testfiles::oracle_program = true;
