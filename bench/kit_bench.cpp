// Micro-figures of the shaped-window kit on the in-memory backend: turning the stored records into
// regions, the region arithmetic that shaping a window does, and one whole talk balloon. They
// watch for regressions in the kit; the game's own figures come from bench_harness.
//
// Run alone it is a Google Benchmark program (--benchmark_filter and the rest). `--compare
// --against OTHER` compares it with OTHER, this same file built against an earlier commit's kit,
// repetition by repetition on the same core (kit/Compare.h); `--serve` is one side of that.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/Compare.h"
#include "kit/FixedLoop.h"
#include "kit/Serve.h"
#include "platform/base/Region.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

using namespace mod_RGN_Data;

std::span<const std::uint8_t> storedBytes(std::int64_t id) {
    return id >= TALK_PART_BASE ? StoredTalkShapes()[static_cast<std::size_t>(id - TALK_PART_BASE)].inUse()
                                : StoredPictureShapes()[static_cast<std::size_t>(id)].inUse();
}

Region stored(std::int64_t id) { return Region::fromRgnData(storedBytes(id)).value_or(Region{}); }

// ExtCreateRegion's work: one stored record to a region.
template <class Loop>
void RegionFromRgnData(Loop& state) {
    const auto bytes = storedBytes(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Region::fromRgnData(bytes));
}

// CombineRgn RGN_OR as a balloon's pieces are added to its shape: an end, the middle strip, the
// other end placed at the text's width.
template <class Loop>
void RegionUnionBalloon(Loop& state) {
    const Region left = stored(TALK_PART_LEFT_TAIL);
    const Region middle = Region::fromRect({8, 1, 160, 16});
    Region right = stored(TALK_PART_RIGHT);
    right.offset(160, 0);
    for (auto _ : state) benchmark::DoNotOptimize(left.united(middle).united(right));
}

// The union of two large shapes that overlap in many bands.
template <class Loop>
void RegionUnionPictures(Loop& state) {
    const Region melon = stored(PIC_MELON), split = stored(PIC_MELON_SPLIT);
    for (auto _ : state) benchmark::DoNotOptimize(melon.united(split));
}

// OffsetRgn on the largest stored shape, there and back.
template <class Loop>
void RegionOffset(Loop& state) {
    Region split = stored(PIC_MELON_SPLIT);
    int dx = 8;
    for (auto _ : state) {
        split.offset(dx, dx);
        dx = -dx;
        benchmark::DoNotOptimize(split);
    }
}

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
template <class Loop>
void MakeRGNTalkWindow(Loop& state) {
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

// Each body over both loops, under Google Benchmark's name for it.
template <void (*Fixed)(kitbench::FixedLoop&), void (*Google)(benchmark::State&)>
kitbench::KitCase kitCase(const char* name, std::int64_t arg = 0, bool hasArg = false) {
    return {name, arg, hasArg, Fixed, Google};
}

#define KIT_BODY(body) body<kitbench::FixedLoop>, body<benchmark::State>

std::vector<kitbench::KitCase> kitCases() {
    return {
        kitCase<KIT_BODY(RegionFromRgnData)>("BM_RegionFromRgnData", PIC_MELON, true),
        kitCase<KIT_BODY(RegionFromRgnData)>("BM_RegionFromRgnData", PIC_MELON_SPLIT, true),
        kitCase<KIT_BODY(RegionFromRgnData)>("BM_RegionFromRgnData", PIC_RING, true),
        kitCase<KIT_BODY(RegionFromRgnData)>("BM_RegionFromRgnData", TALK_LINE_LEFT_TAIL, true),
        kitCase<KIT_BODY(RegionUnionBalloon)>("BM_RegionUnionBalloon"),
        kitCase<KIT_BODY(RegionUnionPictures)>("BM_RegionUnionPictures"),
        kitCase<KIT_BODY(RegionOffset)>("BM_RegionOffset"),
        kitCase<KIT_BODY(MakeRGNTalkWindow)>("BM_MakeRGNTalkWindow"),
    };
}

}  // namespace
}  // namespace tobarin

int main(int argc, char** argv) {
    const std::vector<tobarin::kitbench::KitCase> cases = tobarin::kitCases();
    if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) return tobarin::kitbench::serve(cases);
    if (argc >= 2 && std::strcmp(argv[1], "--compare") == 0) return tobarin::kitbench::compare(argc, argv);
    for (const auto& c : cases) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.name.c_str(), c.google);
        if (c.hasArg) b->Arg(c.arg);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
