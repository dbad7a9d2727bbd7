// The fuzz targets the replay program holds, each by its name and its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

struct ReplayTarget {
    std::string_view name;
    int (*entry)(const std::uint8_t* data, std::size_t size);
};

/// Every target, in the order they are declared.
const std::vector<ReplayTarget>& replay_targets();

}  // namespace fuzz
