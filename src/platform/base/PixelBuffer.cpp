// Owned and viewed pixel words (see Image.h).
#include <algorithm>
#include <utility>

#include "platform/base/Image.h"

namespace tobarin {

// Keeps pixel words either in a vector of its own or as a view of memory that a shared keeper
// holds alive; a set keeper_ marks the viewed state. A deferred buffer is a view whose address is
// fetched from its maker by make(). Copy assignment and own() turn the target into an owned copy,
// while moves hand over either state and leave the source empty. A null keeper gives an empty
// buffer, since nothing would hold the words.
PixelBuffer PixelBuffer::view(std::uint32_t* data, std::size_t count, std::shared_ptr<const PixelMemory> keeper) {
    PixelBuffer b;
    if (!keeper) return b;
    b.view_ = data;
    b.viewSize_ = count;
    b.keeper_ = std::move(keeper);
    return b;
}

PixelBuffer PixelBuffer::deferred(std::size_t count, std::shared_ptr<const DeferredPixels> maker) {
    PixelBuffer b;
    if (!maker) return b;
    b.viewSize_ = count;
    // Taken before the move below, which leaves maker null.
    b.deferred_ = maker.get();
    b.keeper_ = std::move(maker);
    return b;
}

std::uint32_t* PixelBuffer::make() const {
    // Stores the address in view_ even though the buffer is const; the size was fixed by
    // deferred().
    view_ = deferred_->words();
    return view_;
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this == &other) return *this;
    // Copied before any member changes, so a failed allocation leaves this buffer as it was.
    std::vector<std::uint32_t> words(other.begin(), other.end());
    owned_ = std::move(words);
    keeper_.reset();
    view_ = nullptr;
    viewSize_ = 0;
    deferred_ = nullptr;
    return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : owned_(std::move(other.owned_)),
      view_(std::exchange(other.view_, nullptr)),
      viewSize_(std::exchange(other.viewSize_, 0)),
      deferred_(std::exchange(other.deferred_, nullptr)),
      keeper_(std::move(other.keeper_)) {
    other.owned_.clear();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this == &other) return *this;
    owned_ = std::move(other.owned_);
    other.owned_.clear();
    view_ = std::exchange(other.view_, nullptr);
    viewSize_ = std::exchange(other.viewSize_, 0);
    deferred_ = std::exchange(other.deferred_, nullptr);
    keeper_ = std::move(other.keeper_);
    return *this;
}

std::vector<std::uint32_t>& PixelBuffer::own() {
    if (keeper_) {
        const std::uint32_t* words = viewed();
        // The words must be copied before the keeper is released, as that may free them.
        owned_.assign(words, words + viewSize_);
        keeper_.reset();
        view_ = nullptr;
        viewSize_ = 0;
        deferred_ = nullptr;
    }
    return owned_;
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b) { return std::ranges::equal(a, b); }

bool operator==(const PixelBuffer& a, const std::vector<std::uint32_t>& b) { return std::ranges::equal(a, b); }

Image Image::view(int w, int h, std::uint32_t* data, std::shared_ptr<const PixelMemory> keeper) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels =
        PixelBuffer::view(data, static_cast<std::size_t>(w) * static_cast<std::size_t>(h), std::move(keeper));
    return image;
}

void Image::writeAlpha() {
    // Clearing the flag at the end makes a second call do nothing.
    if (!opaque) return;
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
    opaque = false;
}

bool Image::operator==(const Image& other) const {
    if (width != other.width || height != other.height || pixels.size() != other.pixels.size()) return false;
    if (opaque == other.opaque) return pixels == other.pixels;
    // With differing flags, the opaque side's top byte counts as 0xFF: 0x00112233 there equals
    // 0xFF112233 in the other image.
    const std::uint32_t mine = opaque ? 0xFF000000u : 0, theirs = other.opaque ? 0xFF000000u : 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if ((pixels[i] | mine) != (other.pixels[i] | theirs)) return false;
    return true;
}

}  // namespace tobarin
