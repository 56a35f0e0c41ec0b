// The bytes of a settings file as the line grammar sees them: the file itself, or the text of a
// UTF-16 file turned into UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/profile/ProfileFiles.h"

namespace tobarin {

class ProfileSource {
public:
    virtual ~ProfileSource() = default;
    // Reads up to size bytes from offset. Returns the count, 0 at the end, -1 on a read error.
    virtual std::int64_t readAt(std::uint64_t offset, void* data, std::size_t size) const = 0;
};

// The file from its byte skip on (past a byte-order mark).
class FileSource final : public ProfileSource {
public:
    explicit FileSource(const profile_files::File& file, std::uint64_t skip = 0) : file_(file), skip_(skip) {}
    std::int64_t readAt(std::uint64_t offset, void* data, std::size_t size) const override;

private:
    const profile_files::File& file_;
    std::uint64_t skip_;
};

class TextSource final : public ProfileSource {
public:
    explicit TextSource(const std::string& text) : text_(text) {}
    std::int64_t readAt(std::uint64_t offset, void* data, std::size_t size) const override;

private:
    const std::string& text_;
};

}  // namespace tobarin
