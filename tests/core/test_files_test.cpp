// The tests' own file helpers: only the corpus, which a fresh clone lacks, may be missing
// without failing a test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "test_files.h"

namespace {

/// VELLUMAR_CORPUS set for the life of the object, the earlier value put back after.
class CorpusAt {
public:
    explicit CorpusAt(const char* folder) {
        if (const char* old = std::getenv("VELLUMAR_CORPUS")) m_old = old;
        ::setenv("VELLUMAR_CORPUS", folder, 1);
    }
    ~CorpusAt() {
        if (m_old) ::setenv("VELLUMAR_CORPUS", m_old->c_str(), 1);
        else ::unsetenv("VELLUMAR_CORPUS");
    }

private:
    std::optional<std::string> m_old;
};

TEST(TestFiles, AMissingCorpusFileIsPassedOverButAMissingFixtureFails) {
    const CorpusAt nowhere("/nowhere/corpus/");
    EXPECT_FALSE(testfiles::present_or_noted(testfiles::corpus("harmattan/Harmattan.designspace")));
    EXPECT_TRUE(testfiles::present_or_noted(testfiles::fixture("fonts/MutatorSans.ttf")));
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(testfiles::present_or_noted(testfiles::fixture("fonts/deleted.ttf"))),
                            "repository file missing: ");
    // Only whole folder names count: a sibling whose name begins like the corpus is not in it.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(testfiles::present_or_noted("/nowhere/corpus-old/a.ttf")),
                            "repository file missing: ");
}

}  // namespace
