#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>


#include "build_test_support.h"
#include "compile/compile.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

/// Glyph names of the text shaped with the compiled font's own features.
std::vector<std::string> shaped_names(const FontBytes& bytes, const char* text) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        char name[64];
        hb_font_get_glyph_name(font, info[i].codepoint, name, sizeof name);
        names.emplace_back(name);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return names;
}

std::vector<std::string> axis_tags(const FontBytes& bytes) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_ot_var_axis_info_t axes[8];
    unsigned count = 8;
    hb_ot_var_get_axis_infos(face, 0, &count, axes);
    std::vector<std::string> tags;
    for (unsigned i = 0; i < count; ++i) {
        char tag[5] = {};
        hb_tag_to_string(axes[i].tag, tag);
        tags.emplace_back(tag);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return tags;
}

}  // namespace

TEST(Compile, VariableFontShapesItsOwnLigature) {
    Result<FontBytes> bytes = compile_font(two_master_font());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(axis_tags(*bytes), std::vector<std::string>{"wght"});
    EXPECT_EQ(shaped_names(*bytes, "fi f"), (std::vector<std::string>{"f_i", "space", "f"}));
    EXPECT_TRUE(leftover_build_folders().empty());
}
