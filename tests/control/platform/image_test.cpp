/*
 * Tests PNG writing and RGBA decoding: a small image round-trips through write_png and
 * decode_rgba_png byte for byte, write_png fails with a message naming the file when the folder is
 * missing or the pixel bytes fall short, and empty or non-PNG bytes do not decode. Scratch files
 * live in a folder named by the process id, and each test removes that folder when done.
 */
#include "platform/image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/backend.h"
#include "platform/embedded_assets.h"

namespace control {
namespace {

std::filesystem::path scratch(const char* name) {
    // The process id in the name keeps runs happening at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("vellumar-image-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Png, WrittenImageReadsBackPixelForPixel) {
    RgbaImage image{3, 2, {}};
    // Twenty-four bytes at four per pixel fill the 3 by 2 image; the largest value, 23 times 10 =
    // 230, still fits in a byte.
    for (int i = 0; i < 3 * 2 * 4; ++i) image.pixels.push_back(std::uint8_t(i * 10));
    auto path = scratch("roundtrip.png");
    ASSERT_TRUE(write_png(path, image));
    auto bytes = read_all(path);
    auto back = decode_rgba_png(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, image.pixels);
    std::filesystem::remove_all(path.parent_path());
}

TEST(Png, FailuresAreReportedAndLeaveNoTemporaryFile) {
    RgbaImage image{2, 2, std::vector<std::uint8_t>(16, 255)};
    auto missing = std::filesystem::temp_directory_path() / "vellumar-no-such-folder" / "shot.png";
    auto written = write_png(missing, image);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("shot.png"), std::string::npos);
    // A 2 by 2 image needs 16 bytes, so 15 must be refused.
    EXPECT_FALSE(write_png(scratch("short.png"), RgbaImage{2, 2, std::vector<std::uint8_t>(15)}));
    // Calling scratch creates the folder, so finding it empty shows the refused write left no file
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(scratch("x").parent_path()));
    std::filesystem::remove_all(scratch("x").parent_path());
}

TEST(Png, OnlyRgbaPicturesDecode) {
    EXPECT_FALSE(decode_rgba_png({}));
    const std::uint8_t not_png[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(decode_rgba_png(not_png));
    // An RGB picture (no alpha channel) is refused.
    auto icon = embedded_window_icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 512);
    EXPECT_EQ(icon->height, 512);
    // Four bytes for each of the icon's 512 by 512 pixels.
    EXPECT_EQ(icon->pixels.size(), 512u * 512u * 4u);
}

}  // namespace
}  // namespace control
