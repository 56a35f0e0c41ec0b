// The parts of the file operations that are the same on every system; the rest is in posix/ or
// win32/.
#include "platform/profile/ProfileFiles.h"

#include <atomic>

namespace tobarin::profile_files {

namespace {

// Shared by newLeftoverPath() and hasLeftoverLetters(), so that the names made are also the names
// recognised.
constexpr std::size_t kLeftoverRandom = 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Each step can be reversed, so different inputs give different results.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a File to itself would close the handle it is meant to keep.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

std::string newLeftoverPath(const std::string& target, std::uint64_t seed) {
    static std::atomic<std::uint64_t> counter{0};
    // The atomic counter gives each call in the process its own number, even when threads share a
    // seed.
    std::uint64_t bits = Mix(seed ^ Mix(counter++));
    std::string path = target + kLeftoverMark;
    // Takes base-62 digits, lowest first: 63 would give "bbaaaa". The 62 must match the length of
    // kLetters.
    for (std::size_t i = 0; i < kLeftoverRandom; ++i, bits /= 62) path.push_back(kLetters[bits % 62]);
    return path;
}

bool hasLeftoverLetters(const std::string& name, std::size_t prefixSize) {
    if (name.size() != prefixSize + kLeftoverRandom) return false;
    for (std::size_t i = prefixSize; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace tobarin::profile_files
