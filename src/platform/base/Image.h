// A picture in memory: 32-bit pixels 0xAARRGGBB, rows from the top. Opaque pixels have alpha FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tobarin {

// Memory that a backend owns and lends to images as their pixels (a shared-memory segment the
// X server reads and writes). Images only keep it alive; the backend recognises its own kind.
class PixelMemory {
public:
    virtual ~PixelMemory() = default;
};

// Memory whose words are made when they are first read: a picture derived from another one that
// may never be looked at (the screen's picture at the game's pixels) costs nothing until then.
// The first read is not to be made from two threads at once.
class DeferredPixels : public PixelMemory {
public:
    // The words, made on the first call and the same memory on every later one.
    virtual std::uint32_t* words() const = 0;
};

// The words of an image: either its own (a vector), or a view of memory that someone else owns
// (a backend's shared-memory segment), kept alive by a handle for as long as the view lives. A view
// lets a picture that the X server wrote exist once in the process. Copying always gives an owned
// buffer, and so does any call that changes the count (push_back, resize, ...): a copy that is
// written never writes the memory it was copied from.
class PixelBuffer {
public:
    using value_type = std::uint32_t;
    using iterator = std::uint32_t*;
    using const_iterator = const std::uint32_t*;

    PixelBuffer() = default;
    PixelBuffer(std::size_t count, std::uint32_t fill) : owned_(count, fill) {}
    PixelBuffer(std::initializer_list<std::uint32_t> words) : owned_(words) {}
    // count words at data, owned by keeper (which may also be the memory's only reference).
    static PixelBuffer view(std::uint32_t* data, std::size_t count, std::shared_ptr<const PixelMemory> keeper);
    // count words that maker makes on the first read; a view of them from then on.
    static PixelBuffer deferred(std::size_t count, std::shared_ptr<const DeferredPixels> maker);

    PixelBuffer(const PixelBuffer& other) : owned_(other.begin(), other.end()) {}
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer() = default;

    bool isView() const { return keeper_ != nullptr; }
    // The handle of the viewed memory; null for an owned buffer.
    const std::shared_ptr<const PixelMemory>& keeper() const { return keeper_; }

    std::uint32_t* data() { return keeper_ ? viewed() : owned_.data(); }
    const std::uint32_t* data() const { return keeper_ ? viewed() : owned_.data(); }
    std::size_t size() const { return keeper_ ? viewSize_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    std::uint32_t& operator[](std::size_t i) { return data()[i]; }
    const std::uint32_t& operator[](std::size_t i) const { return data()[i]; }
    std::uint32_t& front() { return *data(); }
    const std::uint32_t& front() const { return *data(); }

    void push_back(std::uint32_t word) { own().push_back(word); }
    void reserve(std::size_t count) { own().reserve(count); }
    void resize(std::size_t count) { own().resize(count); }
    void resize(std::size_t count, std::uint32_t fill) { own().resize(count, fill); }
    void clear() { own().clear(); }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);
    friend bool operator==(const PixelBuffer& a, const std::vector<std::uint32_t>& b);

private:
    // The words as a vector of their own: a view is copied out (and let go) first.
    std::vector<std::uint32_t>& own();
    std::uint32_t* viewed() const { return view_ || !deferred_ ? view_ : make(); }
    std::uint32_t* make() const;

    std::vector<std::uint32_t> owned_;
    // Set on the first read of deferred words.
    mutable std::uint32_t* view_ = nullptr;
    std::size_t viewSize_ = 0;
    const DeferredPixels* deferred_ = nullptr;
    std::shared_ptr<const PixelMemory> keeper_;
};

struct Image {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;  // width * height, row-major from the top

    // Set where the fourth byte of the words is not alpha but padding (a screen's pixels as the X
    // server left them): every pixel is opaque and reads as 0xFFRRGGBB through the const at(),
    // and the padding is never made FF in a pass over the whole picture. What is written into
    // such an image must be opaque; the raw words (pixels) keep whatever padding they have.
    bool opaque = false;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    // An image over width * height words that keeper owns; rows are width words apart.
    static Image view(int w, int h, std::uint32_t* data, std::shared_ptr<const PixelMemory> keeper);
    std::uint32_t at(int x, int y) const {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        return opaque ? p | 0xFF000000u : p;
    }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // An opaque image's words given alpha FF, so that code reading the raw words as 0xAARRGGBB
    // (a painter on them) sees them opaque; clears opaque.
    void writeAlpha();
    // Equal when they have the same size and the same pixels as read through at().
    bool operator==(const Image& other) const;
};

// A picture as the toolkit hands it around; null means "no picture".
using Picture = std::shared_ptr<const Image>;

// Windows bitmap files: 24- and 32-bit, bottom-up or top-down, uncompressed. Else nullopt.
std::optional<Image> decodeBmp(std::span<const std::uint8_t> bytes);
// Windows icon files: the first image, 4-bit (16 colours) or 32-bit, with its AND mask applied
// as transparency (alpha 0). Else nullopt.
std::optional<Image> decodeIco(std::span<const std::uint8_t> bytes);

}  // namespace tobarin
