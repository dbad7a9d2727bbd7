// The `languagesystem` statements of feature code, gathered so that they all come first.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

/// Script and language tags of `languagesystem` statements, each pair once, in
/// the order first met.
class LanguageSystems {
public:
    /// Adds the pair unless it is there already.
    void add(std::string script, std::string language);

    /// Removes every `languagesystem` statement from the text (outside comments
    /// and strings) and adds its tags; a statement alone on its line takes the
    /// line and its line feed with it. The rest of the text is kept byte for byte.
    std::string take_from(std::string_view text);

    /// One "languagesystem {script} {language};" line per pair: those of the
    /// DFLT script first (DFLT dflt before all), the others in their order, as
    /// the feature compiler requires.
    std::vector<std::string> lines() const;

    bool empty() const { return m_pairs.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

}  // namespace core
