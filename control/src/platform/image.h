// PNG reading and writing for the window icon and the screenshots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/app_interface.h"
#include "result.h"

namespace control {

/// Decodes a PNG that holds RGBA samples (8 or 16 bits, 16 reduced to 8). None when the data is
/// not a PNG, has no alpha channel, or would decode to more than 64 MiB.
std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> bytes);

/// Writes the image as an 8-bit RGBA PNG. The file is written under a temporary name beside
/// the target and renamed over it, so a failed write leaves any earlier file intact.
/// Fails with a text naming the path when the file cannot be written.
core::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace control
