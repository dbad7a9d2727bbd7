/*
 * Decodes PNG bytes into RGBA pixels with stb_image and writes RGBA images as PNG files. Decoding
 * reads only the header first, so images without four channels or above the size cap are refused
 * before any pixels are allocated. Writing streams the encoder's output through a callback into a
 * temporary file, then renames it over the target.
 */
#include "platform/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace control {

namespace {

// 64 << 20 bytes is 67,108,864: a 4096 x 4096 RGBA image fits exactly, while 4097 x 4096 is
// refused.
constexpr std::size_t k_decode_limit = 64u << 20;

// Carries the open file and a sticky failure flag between the encoder's callback calls.
struct FileSink {
    std::FILE* file = nullptr;
    bool failed = false;
};

void write_to_file(void* context, void* data, int size) {
    auto* sink = static_cast<FileSink*>(context);
    // Once a write fails, later chunks are skipped and the flag stays set.
    if (!sink->failed && std::fwrite(data, 1, static_cast<std::size_t>(size), sink->file) !=
                             static_cast<std::size_t>(size))
        sink->failed = true;
}

}  // namespace

std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> bytes) {
    // stb takes the length as an int, hence the upper bound.
    if (bytes.size() < 8 || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return std::nullopt;
    if (channels != 4 || w <= 0 || h <= 0) return std::nullopt;
    if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 > k_decode_limit) return std::nullopt;
    // Asking for 4 channels yields 8 bits per sample.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

core::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return core::fail("image vide ou incomplète : " + path.string());
    auto temporary = path;
    // The process id keeps two processes writing the same path from sharing a temporary file.
    temporary += ".tmp-" + std::to_string(getpid());
    FileSink sink{std::fopen(temporary.c_str(), "wb")};
    if (!sink.file) return core::fail("impossible de créer " + path.string());
    int ok = stbi_write_png_to_func(write_to_file, &sink, image.width, image.height, 4, image.pixels.data(),
                                    image.width * 4);
    // Buffered data is flushed at close, so a failing close also counts as a failed write.
    bool closed = std::fclose(sink.file) == 0;
    std::error_code ec;
    if (!ok || sink.failed || !closed) {
        std::filesystem::remove(temporary, ec);
        return core::fail("écriture impossible : " + path.string());
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return core::fail("écriture impossible : " + path.string());
    }
    return {};
}

}  // namespace control
