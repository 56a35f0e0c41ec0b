// Images over memory the backend owns: a view shows and keeps that memory, and every copy or
// change of size moves the pixels into memory of their own, so that a copy never writes the
// memory it came from.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

#include "platform/base/DeviceScale.h"
#include "platform/base/Image.h"

namespace {

using namespace tobarin;

struct Memory : PixelMemory {
    std::array<std::uint32_t, 6> words{1, 2, 3, 4, 5, 6};
};

TEST(ImageView, ShowsAndKeepsTheMemoryItViews) {
    auto memory = std::make_shared<Memory>();
    const std::weak_ptr<Memory> watch = memory;
    Image view = Image::view(3, 2, memory->words.data(), memory);
    memory.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(view.pixels.isView());
    EXPECT_EQ(view.at(2, 1), 6u);
    view.at(0, 1) = 40;
    EXPECT_EQ(watch.lock()->words[3], 40u);

    Image moved = std::move(view);
    EXPECT_EQ(moved.pixels.data(), watch.lock()->words.data());
    moved = Image();
    EXPECT_TRUE(watch.expired());
}

TEST(ImageView, CopiesAndResizesOwnTheirPixels) {
    const auto memory = std::make_shared<Memory>();
    struct Case {
        const char* what;
        void (*change)(Image&);
    };
    const Case cases[] = {
        {"copy constructed", [](Image& i) { i = Image(Image(i)); }},
        {"copy assigned",
         [](Image& i) {
             Image c;
             c = i;
             i = std::move(c);
         }},
        {"grown", [](Image& i) { i.pixels.push_back(7); }},
        {"resized", [](Image& i) { i.pixels.resize(6); }},
    };
    for (const Case& c : cases) {
        memory->words = {1, 2, 3, 4, 5, 6};
        Image image = Image::view(3, 2, memory->words.data(), memory);
        const long held = memory.use_count();
        c.change(image);
        EXPECT_FALSE(image.pixels.isView()) << c.what;
        EXPECT_EQ(memory.use_count(), held - 1) << c.what;
        EXPECT_EQ(image.at(1, 1), 5u) << c.what;
        image.at(1, 1) = 50;
        EXPECT_EQ(memory->words[4], 5u) << c.what;
    }
}

TEST(ImageView, EqualsAnOwnedImageWithTheSameWords) {
    const auto memory = std::make_shared<Memory>();
    const Image view = Image::view(3, 2, memory->words.data(), memory);
    Image owned(3, 2);
    for (int i = 0; i < 6; ++i) owned.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    EXPECT_EQ(view, owned);
    owned.at(2, 1) = 0;
    EXPECT_NE(view, owned);
}

// A screen's words whose fourth byte is padding: they read as opaque pixels, compare equal to the
// same colours at alpha FF, keep that reading through copies, and get their alpha written when asked.
TEST(ImageView, OpaqueWordsReadWithAlphaFF) {
    const auto memory = std::make_shared<Memory>();
    memory->words = {0x00102030, 0x7F405060, 0xFF708090, 0x00000000, 0x12ABCDEF, 0x00FFFFFF};
    Image screen = Image::view(3, 2, memory->words.data(), memory);
    screen.opaque = true;
    Image same(3, 2);
    for (std::size_t i = 0; i < 6; ++i) same.pixels[i] = memory->words[i] | 0xFF000000u;

    const Image copy = screen;
    const Image* const readings[] = {&screen, &copy};
    for (const Image* image : readings) {
        EXPECT_EQ(image->at(0, 0), 0xFF102030u);
        EXPECT_EQ(image->at(1, 0), 0xFF405060u);
        EXPECT_EQ(image->at(1, 1), 0xFFABCDEFu);
        EXPECT_EQ(*image, same);
        EXPECT_EQ(same, *image);
    }
    EXPECT_EQ(memory->words[0], 0x00102030u) << "reading leaves the padding as it is";
    same.at(0, 1) = 0xFF000001u;
    EXPECT_NE(screen, same);
    same.at(0, 1) = 0x00000000u;
    EXPECT_NE(screen, same) << "alpha 0 is transparent black in an image with alpha";

    screen.writeAlpha();
    EXPECT_FALSE(screen.opaque);
    EXPECT_EQ(memory->words[1], 0xFF405060u);
    EXPECT_EQ(memory->words[5], 0xFFFFFFFFu);
}

// Words made on the first read: nothing is made while only the size is looked at, the words are
// made once whatever reads them first, and copies and changes of size own what was made.
struct Made : DeferredPixels {
    std::uint32_t* words() const override {
        ++calls;
        return memory.data();
    }
    mutable int calls = 0;
    mutable std::array<std::uint32_t, 6> memory{1, 2, 3, 4, 5, 6};
};

TEST(ImageView, DeferredWordsAreMadeOnceAtTheFirstRead) {
    struct Case {
        const char* what;
        std::uint32_t (*read)(Image&);
    };
    const Case cases[] = {
        {"read through at", [](Image& i) { return std::as_const(i).at(2, 1); }},
        {"written through at", [](Image& i) { return i.at(2, 1); }},
        {"copied", [](Image& i) { return Image(i).at(2, 1); }},
        {"compared", [](Image& i) { return i == Image(3, 2) ? 0u : 6u; }},
        {"grown",
         [](Image& i) {
             i.pixels.push_back(7);
             return i.pixels[5];
         }},
    };
    for (const Case& c : cases) {
        const auto made = std::make_shared<Made>();
        Image image;
        image.width = 3;
        image.height = 2;
        image.pixels = PixelBuffer::deferred(6, made);
        Image moved = std::move(image);
        EXPECT_EQ(moved.pixels.size(), 6u) << c.what;
        EXPECT_EQ(made->calls, 0) << c.what;
        EXPECT_EQ(c.read(moved), 6u) << c.what;
        EXPECT_EQ(moved.at(0, 0), 1u) << c.what;
        EXPECT_EQ(moved.pixels.front(), 1u) << c.what;
        EXPECT_EQ(made->calls, 1) << c.what;
    }
}

// The screen's picture at the game's pixels: the device picture's size over the factor, and its
// pixels those of the copy made at once, but made only when read, keeping the device picture until then.
TEST(ImageView, GamePixelsOfADevicePictureAreMadeWhenRead) {
    for (const int scale : {2, 3}) {
        auto device = std::make_shared<Image>(7 * scale + 1, 5 * scale);
        for (std::size_t i = 0; i < device->pixels.size(); ++i)
            device->pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
        device->opaque = true;
        const Image expected = toGamePixels(*device, scale);
        const std::weak_ptr<const Image> watch = device;
        const Picture game = deferredGamePixels(std::move(device), scale);
        ASSERT_TRUE(game);
        EXPECT_EQ(game->width, 7) << scale;
        EXPECT_EQ(game->height, 5) << scale;
        EXPECT_FALSE(watch.expired()) << "the device picture is kept until the pixels are read";
        EXPECT_EQ(*game, expected) << scale;
        EXPECT_EQ(game->at(6, 4) >> 24, 0xFFu) << scale;
        EXPECT_TRUE(watch.expired()) << "and let go once they are made";
    }
    EXPECT_EQ(deferredGamePixels(nullptr, 2), nullptr);
}

}  // namespace
