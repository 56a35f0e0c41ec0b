// A compositor's frame made the game's picture: the formats wlroots renderers give (pixman's XRGB,
// GLES's XBGR with rows from the bottom up), padded rows, another size than the X screen's.
#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/qt/wayland/WlrScreenCopy.h"

namespace tobarin {
namespace {

// Stands in for the memory a compositor's frame lies in. The frame holds it by shared pointer, so
// the test can see who keeps the pixels alive after the frame has let go.
struct Words : PixelMemory {
    std::vector<std::uint32_t> words;
};

// One conversion: the frame as it lies in memory, the size of the X screen, and the picture that
// should come out. The expected words are 0xAARRGGBB, top row first and without padding, whatever
// the layout of the input.
struct FrameCase {
    std::string name;
    std::uint32_t format;
    // The stride is counted in words here and includes the padding at the end of a row, so it is
    // greater than width when rows are padded.
    int width, height, strideWords;
    // When set, the first row in memory is the bottom row of the picture.
    bool yInvert;
    std::vector<std::uint32_t> words;  // strideWords per row
    int screenWidth, screenHeight;
    std::vector<std::uint32_t> expected;
    bool sharesTheFrame;  // the picture is a view of the frame's memory
};

// The case's name, for the test's name as CTest lists it.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own, since each case builds its frame from the parameter.
class ScreenFrameTest : public ::testing::TestWithParam<FrameCase> {};

// Converts one frame, then checks the size, the words and who owns them. At the end it lets go of
// the frame's memory and compares the words again, which catches a picture left pointing at memory
// that nobody keeps.
TEST_P(ScreenFrameTest, BecomesTheOpaquePictureOfTheScreen) {
    const FrameCase& c = GetParam();
    auto memory = std::make_shared<Words>();
    // The words are copied, so the frame has memory of its own to share and give up while the case
    // itself stays unchanged.
    memory->words = c.words;
    ScreenFrame frame;
    frame.words = memory->words.data();
    frame.width = c.width;
    frame.height = c.height;
    // The frame takes its stride in bytes, four for each word: a padded row of 3 words gives 12.
    frame.stride = c.strideWords * 4;
    frame.format = c.format;
    frame.yInvert = c.yInvert;
    frame.memory = memory;
    // Stops the case here if the format is not one the conversion reads, as the comparisons below
    // would then mean nothing.
    ASSERT_TRUE(readableFrameFormat(c.format));

    Image out;
    frameToScreenImage(frame, c.screenWidth, c.screenHeight, out);

    ASSERT_EQ(out.width, c.screenWidth);
    ASSERT_EQ(out.height, c.screenHeight);
    EXPECT_EQ(std::vector<std::uint32_t>(out.pixels.begin(), out.pixels.end()), c.expected);
    EXPECT_FALSE(out.opaque) << "the raw words must carry alpha FF for Qt's painter";
    // In the cases below, a view is expected only for XRGB or ARGB frames with the rows from the
    // top down, no padding and the screen's own size. The others need their words moved or changed
    // in order, so they must have their own.
    EXPECT_EQ(out.pixels.isView(), c.sharesTheFrame);
    if (c.sharesTheFrame) {
        EXPECT_EQ(out.pixels.keeper(), memory);
    }
    // The picture outlives the frame's memory as its keeper, or holds words of its own.
    frame.memory.reset();
    // This was the test's own reference. From here on, only the picture can keep the words of a
    // view alive.
    memory.reset();
    EXPECT_EQ(std::vector<std::uint32_t>(out.pixels.begin(), out.pixels.end()), c.expected);
}

// In XBGR the low byte is red, so 0x00332211 becomes 0xFF112233. From the bottom up, rows {1, 2}
// and {3, 4} come out as {3, 4} and {1, 2}. In the padded case a row has 3 words for 2 pixels, and
// 0xDEADBEEF marks the third, so a stride mistake shows up in the result. The scaled case shrinks
// 4 x 2 to 2 x 1 with eight equal words, so its result does not depend on which pixels are picked
// or blended. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(Formats, ScreenFrameTest,
                         ::testing::Values(FrameCase{"XrgbAtTheScreensSizeIsViewed",
                                                     WL_SHM_FORMAT_XRGB8888,
                                                     2,
                                                     2,
                                                     2,
                                                     false,
                                                     {0x00112233, 0x7F445566, 0x00778899, 0x00AABBCC},
                                                     2,
                                                     2,
                                                     {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC},
                                                     true},
                                           FrameCase{"ArgbWithAlphaZeroReadsOpaque",
                                                     WL_SHM_FORMAT_ARGB8888,
                                                     2,
                                                     1,
                                                     2,
                                                     false,
                                                     {0x00102030, 0x80405060},
                                                     2,
                                                     1,
                                                     {0xFF102030, 0xFF405060},
                                                     true},
                                           FrameCase{"XbgrHasRedAndBlueSwapped",
                                                     WL_SHM_FORMAT_XBGR8888,
                                                     2,
                                                     1,
                                                     2,
                                                     false,
                                                     {0x00332211, 0x00665544},
                                                     2,
                                                     1,
                                                     {0xFF112233, 0xFF445566},
                                                     false},
                                           FrameCase{"AbgrFromTheBottomUp",
                                                     WL_SHM_FORMAT_ABGR8888,
                                                     1,
                                                     2,
                                                     1,
                                                     true,
                                                     {0x00332211, 0xFF665544},
                                                     1,
                                                     2,
                                                     {0xFF445566, 0xFF112233},
                                                     false},
                                           FrameCase{"XrgbFromTheBottomUp",
                                                     WL_SHM_FORMAT_XRGB8888,
                                                     2,
                                                     2,
                                                     2,
                                                     true,
                                                     {0x00000001, 0x00000002, 0x00000003, 0x00000004},
                                                     2,
                                                     2,
                                                     {0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002},
                                                     false},
                                           FrameCase{
                                               "PaddedRowsSkipTheirPadding",
                                               WL_SHM_FORMAT_XRGB8888,
                                               2,
                                               2,
                                               3,
                                               false,
                                               {0x00000001, 0x00000002, 0xDEADBEEF, 0x00000003, 0x00000004, 0xDEADBEEF},
                                               2,
                                               2,
                                               {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004},
                                               false},
                                           FrameCase{"AScaledOutputComesAtTheXScreensSize",
                                                     WL_SHM_FORMAT_XRGB8888,
                                                     4,
                                                     2,
                                                     4,
                                                     false,
                                                     std::vector<std::uint32_t>(8, 0x00203040),
                                                     2,
                                                     1,
                                                     {0xFF203040, 0xFF203040},
                                                     false}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// Accepts the four layouts with 8 bits a channel in a 32-bit word, with alpha or without, and with
// red or blue first. The format's number is printed on failure, as the loop would otherwise not
// show which one it was.
TEST(ScreenFrameFormats, OnlyThirtyTwoBitRgbIsRead) {
    for (const std::uint32_t format :
         {WL_SHM_FORMAT_XRGB8888, WL_SHM_FORMAT_ARGB8888, WL_SHM_FORMAT_XBGR8888, WL_SHM_FORMAT_ABGR8888})
        EXPECT_TRUE(readableFrameFormat(format)) << format;
    // XRGB2101010 also fills 32 bits but has 10 bits a channel, so the word size alone is not
    // enough to accept a format. RGB565 has 16 bits a pixel and RGB888 has 24.
    for (const std::uint32_t format : {WL_SHM_FORMAT_RGB565, WL_SHM_FORMAT_XRGB2101010, WL_SHM_FORMAT_RGB888})
        EXPECT_FALSE(readableFrameFormat(format)) << format;
}

}  // namespace
}  // namespace tobarin
