// Micro-figures of the shaped-window kit on the in-memory backend: turning the stored records into
// regions, the region arithmetic that shaping a window does, and one whole talk balloon. They
// watch for regressions in the kit; the game's own figures come from bench_harness.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "platform/base/Region.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

using namespace mod_RGN_Data;

Region stored(std::int32_t id) {
    std::optional<Region> r =
        id >= TALK_PART_BASE
            ? Region::fromRgnData(StoredTalkShapes()[static_cast<std::size_t>(id - TALK_PART_BASE)].inUse())
            : Region::fromRgnData(StoredPictureShapes()[static_cast<std::size_t>(id)].inUse());
    return r.value_or(Region{});
}

// ExtCreateRegion's work: one stored record to a region.
void BM_RegionFromRgnData(benchmark::State& state) {
    const auto id = static_cast<std::int32_t>(state.range(0));
    const auto bytes = id >= TALK_PART_BASE ? StoredTalkShapes()[static_cast<std::size_t>(id - TALK_PART_BASE)].inUse()
                                            : StoredPictureShapes()[static_cast<std::size_t>(id)].inUse();
    for (auto _ : state) benchmark::DoNotOptimize(Region::fromRgnData(bytes));
}
BENCHMARK(BM_RegionFromRgnData)->Arg(PIC_MELON)->Arg(PIC_MELON_SPLIT)->Arg(PIC_RING)->Arg(TALK_LINE_LEFT_TAIL);

// CombineRgn RGN_OR as a balloon's pieces are added to its shape: an end, the middle strip, the
// other end placed at the text's width.
void BM_RegionUnionBalloon(benchmark::State& state) {
    const Region left = stored(TALK_PART_LEFT_TAIL);
    const Region middle = Region::fromRect({8, 1, 160, 16});
    Region right = stored(TALK_PART_RIGHT);
    right.offset(160, 0);
    for (auto _ : state) benchmark::DoNotOptimize(left.united(middle).united(right));
}
BENCHMARK(BM_RegionUnionBalloon);

// The union of two large shapes that overlap in many bands.
void BM_RegionUnionPictures(benchmark::State& state) {
    const Region melon = stored(PIC_MELON), split = stored(PIC_MELON_SPLIT);
    for (auto _ : state) benchmark::DoNotOptimize(melon.united(split));
}
BENCHMARK(BM_RegionUnionPictures);

// OffsetRgn on the largest stored shape, there and back.
void BM_RegionOffset(benchmark::State& state) {
    Region split = stored(PIC_MELON_SPLIT);
    int dx = 8;
    for (auto _ : state) {
        split.offset(dx, dx);
        dx = -dx;
        benchmark::DoNotOptimize(split);
    }
}
BENCHMARK(BM_RegionOffset);

// A host form with nothing of its own, as the game's balloon host.
class BalloonHostClass : public Form {
public:
    BalloonHostClass() : Form(design()) {}

private:
    static FormDesign design() {
        FormDesign d;
        d.name = "BalloonHost";
        d.caption = "BalloonHost";
        d.borderStyle = vbBSNone;
        d.showInTaskbar = false;
        return d;
    }
};
FormSlot<BalloonHostClass> BalloonHost;

// One greeting balloon, built where the game builds it: at the top-right corner of a 32 x 32
// launcher in the bottom-left corner. Every build after the first unloads the previous balloon
// and loads the host afresh, as in the game.
void BM_MakeRGNTalkWindow(benchmark::State& state) {
    SimBackend sim;
    Runtime::start(sim);
    const double anchorY = static_cast<double>(mod_RGN_UserFunction::GetWorkAreaBottom()) - 480;
    for (auto _ : state) {
        mod_RGN_UserFunction::MakeRGNTalkWindow(BalloonHost, "浮き輪をクリックすれば開始です", 480, anchorY,
                                                mod_RGN_UserFunction::TALK_TAIL_LEFT, false);
        DoEvents();
    }
    Runtime::stop();
}
BENCHMARK(BM_MakeRGNTalkWindow);

}  // namespace
}  // namespace tobarin

BENCHMARK_MAIN();
