// Shared pieces of the generated-feature tests: fonts made of glyph names, feaLib as the judge.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/font.h"

namespace core::testing {

/// A one-master font whose glyphs are listed by spaces: "name", "name/0041"
/// (code points in hexadecimal, several allowed: "a/61/e000"), and "-name" for
/// a glyph that is not exported.
Font glyph_font(std::string_view spec);

/// A font made for a generator test and what the generator must write for it.
struct FeatureCase {
    std::string title;
    std::string glyphs;  ///< as `glyph_font` reads them
    std::string expected;
    void (*setup)(Font&) = nullptr;  ///< axes, fixes… beyond the glyphs
    std::string user;                ///< the user's own feature code

    FeatureCase(std::string title_, std::string glyphs_, std::string expected_, void (*setup_)(Font&) = nullptr,
                std::string user_ = {})
        : title(std::move(title_)), glyphs(std::move(glyphs_)), expected(std::move(expected_)), setup(setup_),
          user(std::move(user_)) {}
};

/// The case's font: its glyphs, its setup, the user's code as features and
/// `auto_features` on.
Font case_font(const FeatureCase& c);

/// The golden cases of the automatic block and of the collisions block, also
/// compiled by feaLib in one go.
const std::vector<FeatureCase>& auto_feature_cases();
const std::vector<FeatureCase>& collisions_cases();

/// Feature code to compile into a font holding the exported glyphs of `font`.
struct FeaCheck {
    std::string title;
    Font font;
    std::string fea;
};

/// One verdict per check from fontTools' feaLib: "" when the code compiled
/// without a warning, else the title, then feaLib's error or warnings.
std::vector<std::string> fealib_verdicts(const std::vector<FeaCheck>& checks);

}  // namespace core::testing
