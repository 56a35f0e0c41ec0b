// A new empty folder under the system's temporary folder, on every system the tests run on, removed
// with everything in it when the object goes. Folders a test made unwritable or unreadable are opened
// up first, so that the removal reaches their contents.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace tobarin::test_support {

class TempFolder {
public:
    // The folder's name is the prefix and a random number. Throws when no folder can be made.
    explicit TempFolder(const std::string& prefix) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(path)) {  // false: it existed already
                path_ = path;
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFolder& operator=(TempFolder&& other) noexcept {
        if (this != &other) {
            remove();
            path_ = std::exchange(other.path_, {});
        }
        return *this;
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    void remove() noexcept {
        if (path_.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code ignored;
            if (it->is_symlink(ignored)) continue;  // the link's target is not ours to change
            fs::permissions(it->path(), it->is_directory(ignored) ? fs::perms::owner_all : fs::perms::owner_write,
                            fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ec);  // whatever could not be opened up above stays
        path_.clear();
    }

    std::filesystem::path path_;
};

}  // namespace tobarin::test_support
