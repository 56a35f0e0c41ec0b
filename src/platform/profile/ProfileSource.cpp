/*
 * Serves positioned reads of settings text from a file or from a string in memory.
 */
#include "platform/profile/ProfileSource.h"

#include <algorithm>
#include <cstring>

namespace tobarin {

std::int64_t FileSource::readAt(std::uint64_t offset, void* data, std::size_t size) const {
    // A file that is not open reads as empty text, not as an error.
    return file_.isOpen() ? file_.readAt(offset + skip_, data, size) : 0;
}

std::int64_t TextSource::readAt(std::uint64_t offset, void* data, std::size_t size) const {
    // Checked first, because the subtraction below would wrap for an offset past the end.
    if (offset >= text_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, text_.size() - static_cast<std::size_t>(offset));
    std::memcpy(data, text_.data() + offset, n);
    return static_cast<std::int64_t>(n);
}

}  // namespace tobarin
