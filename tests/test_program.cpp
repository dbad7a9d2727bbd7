// Linked into the test programs that hold no oracle test (tests/CMakeLists.txt).
#include "test_files.h"

const bool testfiles::oracle_program = false;
