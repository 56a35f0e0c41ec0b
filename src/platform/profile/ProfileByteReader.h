// Buffered reading of a settings file one byte or one line at a time, keeping only a fixed-size
// chunk in memory however long the file or its lines are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/profile/ProfileSource.h"

namespace tobarin {

class ProfileByteReader {
public:
    static constexpr int kEnd = -1;

    // Reads source from its start; does not own it.
    explicit ProfileByteReader(const ProfileSource& source) : source_(source), buffer_(new unsigned char[kChunk]) {}
    ProfileByteReader(const ProfileByteReader&) = delete;
    ProfileByteReader& operator=(const ProfileByteReader&) = delete;

    // The next byte (0..255) without consuming it, or kEnd at the end of the file or on a
    // read error (a file that cannot be read further reads as ending there).
    int peek() {
        if (pos_ == len_ && !fill()) return kEnd;
        return buffer_[pos_];
    }
    int get() {
        const int c = peek();
        if (c != kEnd) ++pos_;
        return c;
    }

    // Offset of the next byte from the start of the file.
    std::uint64_t offset() const { return chunkStart_ + pos_; }

    struct LineEnd {
        bool hitLineFeed;          // false: the line ran to the end of the file
        std::uint64_t contentEnd;  // offset where the line's text stops (before CR LF / LF)
    };
    // Consumes the rest of the current line including its line feed.
    LineEnd skipLine();

    // The first line end of the file, once the reader has seen it.
    bool sawLineFeed() const { return firstLineFeedSeen_; }
    bool firstLineEndIsCrLf() const { return firstLineEndCrLf_; }
    // The last byte consumed so far, or kEnd before the first one.
    int lastByte() const;
    // True once a read failed other than by reaching the end: what was read is incomplete.
    bool failed() const { return failed_; }

    // Copies every byte consumed from here on into text (emptied first), until endCopy(). More
    // than limit bytes end the copy early: text is emptied again and endCopy() returns false.
    void beginCopy(std::string& text, std::size_t limit);
    bool endCopy();

private:
    bool fill();
    void noteFirstLineFeed();
    // Appends the consumed bytes of the chunk up to upTo to the copy, if one is being made.
    void copyUpTo(std::size_t upTo);

    static constexpr std::size_t kChunk = 64 * 1024;
    const ProfileSource& source_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t chunkStart_ = 0;
    int lastOfPreviousChunk_ = kEnd;
    bool firstLineFeedSeen_ = false;
    bool firstLineEndCrLf_ = false;
    bool failed_ = false;
    std::string* copy_ = nullptr;
    std::size_t copyFrom_ = 0;  // the chunk's first byte not yet copied
    std::size_t copyLimit_ = 0;
    bool copyOverflowed_ = false;
};

}  // namespace tobarin
