// Big buffers in blocks of their own: whole-file reads of every size around the block
// threshold, huge-page alignment, and containers that grow through the threshold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/file_bytes.h"
#include "io/large_buffer.h"

namespace core {
namespace large_buffer_test {

namespace fs = std::filesystem;

constexpr std::size_t k_huge = std::size_t{2} << 20;

std::string pattern(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 4093 + 3) & 0xFF);
    return out;
}

TEST(LargeBuffer, FilesOfEverySizeAreReadWhole) {
    const fs::path dir = fs::temp_directory_path() / ("vellumar-large-buffer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::size_t sizes[] = {0,
                                 1,
                                 4095,
                                 k_large_block_bytes - 2,  // the read asks one byte more than the size
                                 k_large_block_bytes - 1,
                                 k_large_block_bytes,
                                 k_huge - 1,
                                 k_huge,
                                 k_huge + 1,
                                 3 * k_huge + 17};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string expected = pattern(size);
        const fs::path file = dir / "bytes.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
        auto buffer = read_file_buffer(file);
        ASSERT_TRUE(buffer.ok()) << buffer.error();
        ASSERT_EQ(buffer->size(), size);
        EXPECT_TRUE(std::string_view(buffer->data(), buffer->size()) == expected);
        auto text = read_file_bytes(file);
        ASSERT_TRUE(text.ok());
        EXPECT_TRUE(*text == expected);
    }
    EXPECT_EQ(read_file_buffer(dir / "missing.bin").error(), "No such file or directory");
    EXPECT_EQ(read_file_buffer(dir).error(), "Is a directory");
    fs::remove_all(dir);
}

TEST(LargeBuffer, LargeBlocksStartOnHugePagesAndContainersKeepTheirElements) {
    for (std::size_t bytes : {k_large_block_bytes, k_huge, k_huge + 1, 5 * k_huge - 3}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(allocate_large_block(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % k_huge, 0u);
        block[0] = 1;
        block[bytes - 1] = 2;  // the whole size is usable
        EXPECT_EQ(block[0] + block[bytes - 1], 3);
        release_large_block(block, bytes);
    }

    // Grown element by element from the heap into blocks of their own, then copied.
    std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>> values;
    const std::uint32_t count = 3 * k_huge / sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i) values.push_back(i * 2654435761u);
    const auto copy = values;
    bool kept = copy.size() == count;
    for (std::uint32_t i = 0; kept && i < count; ++i) kept = values[i] == i * 2654435761u && copy[i] == values[i];
    EXPECT_TRUE(kept);

    // Bytes written before a buffer grows stay when it grows.
    ByteBuffer bytes(100, 'x');
    bytes.resize(2 * k_huge);
    bytes.back() = 'y';
    EXPECT_EQ(std::string_view(bytes.data(), 100), std::string(100, 'x'));
    EXPECT_EQ(bytes.back(), 'y');
}

}  // namespace large_buffer_test
}  // namespace core
