/*
 * Builds a theme's palette from fixed hex tables, turning each 0xRRGGBB entry into an opaque
 * colour, and derives the accent wash from the accent slot. premultiply and unpremultiply convert
 * between the two alpha forms, rounding as they go.
 */
#include "ui/palette.h"

namespace control {

namespace {

constexpr std::uint8_t scale_rounded(unsigned value, unsigned numerator, unsigned denominator) {
    // (2vn + d) / 2d is vn / d rounded with halves going up; results above 255, as when
    // unpremultiplying a channel larger than its alpha, are clamped.
    unsigned scaled = (2 * value * numerator + denominator) / (2 * denominator);
    return static_cast<std::uint8_t>(scaled > 255 ? 255 : scaled);
}

constexpr Rgba8 rgb(std::uint32_t hex) {
    return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), 255};
}

// Slot 15 (accent wash) is derived from slot 14, so it is left out of these tables.
constexpr std::array<std::uint32_t, k_palette_slots> k_light = {
    0xE4E4E4, 0xF4F4F4, 0xECECEC, 0xE0E0E0, 0xD3ECDB, 0xFFFFFF, 0xDCDCDC, 0xC8C8C8, 0xB8B8B8,
    0x9C9C9C, 0x111111, 0x303030, 0x6E6E6E, 0xA4A4A4, 0x15A34A, 0x000000, 0xFFFFFF, 0xDCDCDC,
    0x2F8F52, 0xD03A3A, 0xB47A12};
constexpr std::array<std::uint32_t, k_palette_slots> k_dark = {
    0x1F1F1F, 0x2B2B2B, 0x262626, 0x2D2D2D, 0x2F3D33, 0x1A1A1A, 0x333333, 0x3C3C3C, 0x4A4A4A,
    0x5A5A5A, 0xE8E8E8, 0xD6D6D6, 0x8F8F8F, 0x6A6A6A, 0x4ADE80, 0x000000, 0x0B120D, 0x3A3A3A,
    0x5DB075, 0xF06B6B, 0xE0A33A};

}  // namespace

Rgba8 premultiply(Rgba8 c) {
    return {scale_rounded(c.r, c.a, 255), scale_rounded(c.g, c.a, 255), scale_rounded(c.b, c.a, 255),
            c.a};
}

Rgba8 unpremultiply(Rgba8 c) {
    if (c.a == 0) return {0, 0, 0, 0};
    return {scale_rounded(c.r, 255, c.a), scale_rounded(c.g, 255, c.a), scale_rounded(c.b, 255, c.a),
            c.a};
}

ThemePalette theme_palette(Theme theme) {
    const auto& table = theme == Theme::Light ? k_light : k_dark;
    ThemePalette palette;
    for (int slot = 0; slot < k_palette_slots; ++slot) palette.slots[slot] = rgb(table[slot]);
    // The wash is the accent at a low alpha, defined premultiplied; the painter wants it straight.
    Rgba8 wash = palette.slots[k_accent];
    wash.a = theme == Theme::Light ? 40 : 44;
    // The round trip keeps only the channel values that the premultiplied form can hold at that
    // alpha: a channel of 100 at alpha 40 becomes 16, then 102.
    palette.slots[k_accent_wash] = unpremultiply(premultiply(wash));
    return palette;
}

}  // namespace control
