/*
 * Checks the theme palettes: chosen slots of both themes against their hex values, that slot 15
 * alone is translucent and keeps its premultiplied value, and how a colour packs into 32 bits.
 */
#include "ui/palette.h"

#include <gtest/gtest.h>

namespace control {
namespace {

// Splits 0xRRGGBB into red, green and blue bytes with full alpha, so 0x4ADE80 gives {74, 222, 128,
// 255}.
constexpr Rgba8 opaque(std::uint32_t hex) { return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), 255}; }

TEST(ThemePalette, KeySlotsOfBothThemes) {
    struct Case {
        Theme theme;
        int slot;
        std::uint32_t hex;
    };
    const Case cases[] = {
        {Theme::Dark, 14, 0x4ADE80}, {Theme::Dark, 2, 0x262626}, {Theme::Dark, 1, 0x2B2B2B},
        {Theme::Dark, 11, 0xD6D6D6}, {Theme::Dark, 0, 0x1F1F1F}, {Theme::Dark, 20, 0xE0A33A},
        {Theme::Light, 14, 0x15A34A}, {Theme::Light, 2, 0xECECEC}, {Theme::Light, 1, 0xF4F4F4},
        {Theme::Light, 11, 0x303030}, {Theme::Light, 16, 0xFFFFFF}, {Theme::Light, 19, 0xD03A3A},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theme_palette(c.theme).colour(c.slot), opaque(c.hex)) << "theme " << int(c.theme) << " slot " << c.slot;
    }
}

TEST(ThemePalette, OnlyTheAccentWashIsTranslucentAndItKeepsItsPremultipliedValue) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        ThemePalette p = theme_palette(theme);
        for (int slot = 0; slot < k_palette_slots; ++slot) {
            // Slot 15, the accent wash, is the one slot allowed to be translucent.
            if (slot != 15) {
                EXPECT_EQ(p.colour(slot).a, 255) << "slot " << slot;
            }
        }
    }
    // The wash is stored straight for the painter; premultiplied again it is the table's value.
    EXPECT_EQ(premultiply(theme_palette(Theme::Light).colour(15)), (Rgba8{3, 26, 12, 40}));
    EXPECT_EQ(premultiply(theme_palette(Theme::Dark).colour(15)), (Rgba8{13, 38, 22, 44}));
}

TEST(ThemePalette, PackedColourIsRedInTheLowByte) {
    // Dark slot 14 is 0x4ADE80; with red in the low byte and alpha in the high byte it packs as
    // 0xFF80DE4A.
    EXPECT_EQ(theme_palette(Theme::Dark)[14], 0xFF80DE4Au);
    // Zero alpha is the edge case: unpremultiplying a fully transparent colour must give all
    // zeros.
    EXPECT_EQ(unpremultiply(Rgba8{0, 0, 0, 0}), (Rgba8{0, 0, 0, 0}));
}

}  // namespace
}  // namespace control
