// A new empty folder under the system's temporary folder, on every system the tests run on.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace test_support {

inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(path)) return path;  // false: it existed already
    }
    throw std::runtime_error("cannot make a temporary folder");
}

}  // namespace test_support
