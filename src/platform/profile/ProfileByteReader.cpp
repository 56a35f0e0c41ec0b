/*
 * Serves bytes, lines and copies of a source out of one reused chunk. Once the chunk is consumed,
 * fill() loads the next one, after handing the running copy its bytes and keeping the last byte.
 * Line ends and copies may therefore span chunks. A read error ends the input as the end of the
 * file does, but also sets failed_.
 */
#include "platform/profile/ProfileByteReader.h"

#include <cstring>

namespace tobarin {

bool ProfileByteReader::fill() {
    copyUpTo(len_);
    copyFrom_ = 0;
    if (len_ > 0) lastOfPreviousChunk_ = buffer_[len_ - 1];
    chunkStart_ += len_;
    pos_ = 0;
    // Zero before the read, so that another call at the end of the file leaves chunkStart_ and the
    // last byte as they are.
    len_ = 0;
    const std::int64_t n = source_.readAt(chunkStart_, buffer_.get(), kChunk);
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    len_ = static_cast<std::size_t>(n);
    if (!firstLineFeedSeen_) noteFirstLineFeed();
    return true;
}

void ProfileByteReader::noteFirstLineFeed() {
    const void* lf = std::memchr(buffer_.get(), '\n', len_);
    if (lf == nullptr) return;
    const std::size_t i = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - buffer_.get());
    const int before = i > 0 ? buffer_[i - 1] : lastOfPreviousChunk_;
    firstLineFeedSeen_ = true;
    firstLineEndCrLf_ = before == '\r';
}

void ProfileByteReader::beginCopy(std::string& text, std::size_t limit) {
    text.clear();
    copy_ = &text;
    copyFrom_ = pos_;
    copyLimit_ = limit;
    copyOverflowed_ = false;
}

bool ProfileByteReader::endCopy() {
    copyUpTo(pos_);
    copy_ = nullptr;
    return !copyOverflowed_;
}

void ProfileByteReader::copyUpTo(std::size_t upTo) {
    if (copy_ == nullptr || upTo <= copyFrom_) return;
    const std::size_t n = upTo - copyFrom_;
    // Past the limit copy_ becomes null, so later calls return at once and only the flag tells
    // endCopy().
    if (copy_->size() + n > copyLimit_) {
        copy_->clear();
        copy_ = nullptr;
        copyOverflowed_ = true;
        return;
    }
    copy_->append(reinterpret_cast<const char*>(buffer_.get()) + copyFrom_, n);
    copyFrom_ = upTo;
}

int ProfileByteReader::lastByte() const { return pos_ > 0 ? buffer_[pos_ - 1] : lastOfPreviousChunk_; }

ProfileByteReader::LineEnd ProfileByteReader::skipLine() {
    for (;;) {
        if (pos_ == len_ && !fill()) return {false, offset()};
        const void* lf = std::memchr(buffer_.get() + pos_, '\n', len_ - pos_);
        if (lf == nullptr) {
            pos_ = len_;
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - buffer_.get());
        const int before = i > 0 ? buffer_[i - 1] : lastOfPreviousChunk_;
        // With "ab\r\n" at offset 10 the line feed is at 13, so the content ends at 12 and
        // offset() becomes 14.
        const std::uint64_t contentEnd = chunkStart_ + i - (before == '\r' ? 1 : 0);
        pos_ = i + 1;
        return {true, contentEnd};
    }
}

}  // namespace tobarin
