/*
 * Exercises the platform layer: component ownership and Assign errors, rounding and saturating
 * conversions, block size checks, scratch buffers that raise the caller's error, CPU path choice,
 * memory and file streams, and the seeded uniform generator. The allocation ceiling is
 * process-wide state, so each test that lowers it with SetAllocationCeiling restores it with 0
 * before ending, or later tests would see the small ceiling. The file stream test writes a file in
 * the working directory and removes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "dari/platform/component.h"
#include "dari/platform/exceptions.h"
#include "dari/platform/internal/cpu_path.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"
#include "dari/platform/streams.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// Counts its own destructions through a shared int, so a test can tell how many components an
// owner destroyed.
class TProbe : public TComponent {
 public:
  explicit TProbe(TComponent* AOwner, int* Deaths) : TComponent(AOwner), FDeaths(Deaths) {}
  ~TProbe() override { ++*FDeaths; }
  std::string ClassName() const override { return "TProbe"; }

 private:
  // Not owned; the counter must outlive every probe that points to it.
  int* FDeaths;
};

TEST(Component, OwnerDestroysItsComponentsAndAnEarlyDeleteLeavesTheList) {
  int deaths = 0;
  auto* owner = new TComponent(nullptr);
  auto* a = new TProbe(owner, &deaths);
  // Held only by the owner, so its death is counted only when the owner is deleted.
  new TProbe(owner, &deaths);
  a->SetName("first");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(a->Name(), "first");
  delete a;  // leaves the owner's list
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;
  // One death from delete a and one from the owner destroying the remaining probe, so a was not
  // destroyed a second time.
  EXPECT_EQ(deaths, 2);
}

TEST(Component, DefaultAssignRaisesConvertErrorNamingBothClasses) {
  int deaths = 0;
  TProbe probe(nullptr, &deaths);
  TComponent other;
  try {
    other.Assign(&probe);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TProbe to a TComponent");
  }
  EXPECT_THROW(other.Assign(nullptr), EConvertError);
}

TEST(Numeric, RoundsHalvesToEvenAndSaturatesConversions) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  EXPECT_EQ(Round(2.5), 2.0);
  EXPECT_EQ(Round(3.5), 4.0);
  EXPECT_EQ(Round(-2.5), -2.0);
  EXPECT_EQ(Frac(-2.75), -0.75);
  // NaN has no integer value and yields the fallback passed as the second argument.
  EXPECT_EQ(TruncToIntSaturated(std::nan(""), -7), -7);
  EXPECT_EQ(TruncToIntSaturated(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncToIntSaturated(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(RoundToIntSaturated(-3.5), -4);
  EXPECT_EQ(WrapAdd(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::min());
  // 65536 * 65536 = 2^32, which wraps to 0 in 32 bits.
  EXPECT_EQ(WrapMul(65536, 65536), 0);
}

TEST(BlockFits, RefusesOverflowingAndOversizedBlocks) {
  EXPECT_TRUE(detail::BlockFits(1000, 8));
  // 2^62 * 8 = 2^65 bytes, beyond 64 bits.
  EXPECT_FALSE(detail::BlockFits(uint64_t{1} << 62, 8));        // byte count overflows
  // 2^61 * 4 = 2^63 bytes, one more than the largest ptrdiff_t.
  EXPECT_FALSE(detail::BlockFits(uint64_t{1} << 61, 4));        // beyond ptrdiff_t
  EXPECT_FALSE(detail::BlockFits(detail::AllocationCeiling(), 2));  // beyond the machine
  detail::SetAllocationCeiling(4096);
  // With a ceiling of 4096, 512 * 8 = 4096 fits exactly and 513 * 8 = 4104 does not.
  EXPECT_TRUE(detail::BlockFits(512, 8));
  EXPECT_FALSE(detail::BlockFits(513, 8));
  detail::SetAllocationCeiling(0);
  EXPECT_TRUE(detail::BlockFits(513, 8));
}

TEST(CheckedCellCount, RefusesNegativeOverflowingAndOversizedBlocks) {
  struct Case {
    int64_t a, b;
    bool fits;
    uint64_t cells;
  };
  // 2^31 x 2^31 = 2^62 cells does not overflow, but 2^62 * 8 bytes does.
  const Case cases[] = {
      {3, 4, true, 12},
      {0, 5, true, 0},
      {-1, 5, false, 0},
      {5, -1, false, 0},
      {int64_t{1} << 32, int64_t{1} << 32, false, 0},  // 2^64 cells: the product overflows
      {int64_t{1} << 31, int64_t{1} << 31, false, 0},  // 2^62 cells of 8 bytes: too many bytes
  };
  for (const Case& c : cases) {
    // Starts at 99 so that a refused block is seen to reset the count to 0.
    uint64_t cells = 99;
    EXPECT_EQ(detail::CheckedCellCount(c.a, c.b, 8, cells), c.fits) << c.a << " x " << c.b;
    EXPECT_EQ(cells, c.cells) << c.a << " x " << c.b;
  }
}

TEST(ScratchBuffer, RaisesTheCallersErrorAndLeavesABufferUnchanged) {
  struct TOwnError : std::runtime_error {
    TOwnError() : std::runtime_error("own: not enough memory") {}
  };
  const auto raise = [] { throw TOwnError(); };
  EXPECT_EQ(detail::ScratchBuffer<double>(3, raise, 1.5), (std::vector<double>{1.5, 1.5, 1.5}));
  detail::SetAllocationCeiling(4096);
  // 513 doubles are 4104 bytes, above the lowered ceiling of 4096.
  EXPECT_THROW(detail::ScratchBuffer<double>(513, raise), TOwnError);
  std::vector<int32_t> kept{7, 8};
  // 2000 int32 values are 8000 bytes; the refusal happens before resize, so kept keeps its two
  // elements.
  EXPECT_THROW(detail::ResizeScratch(kept, 2000, raise), TOwnError);
  EXPECT_EQ(kept, (std::vector<int32_t>{7, 8}));
  detail::ResizeScratch(kept, 3, raise);
  // The added element takes the default Init, T{}, which is 0.
  EXPECT_EQ(kept, (std::vector<int32_t>{7, 8, 0}));
  detail::SetAllocationCeiling(0);
  // An allocation failure inside other work becomes the caller's error too.
  EXPECT_THROW(detail::RaiseOnAllocFailure(raise, []() -> int { throw std::bad_alloc(); }), TOwnError);
  // Without a failure the work's own result passes through.
  EXPECT_EQ(detail::RaiseOnAllocFailure(raise, [] { return 42; }), 42);
}

TEST(CpuPath, ChoosesAnAvailablePathNoWiderThanTheKernel) {
  using detail::TCpuPath;
  EXPECT_TRUE(detail::CpuPathAvailable(TCpuPath::Generic));
  EXPECT_TRUE(detail::CpuPathAvailable(detail::CpuAutoPath()));
  // Auto is always resolved to a concrete path.
  EXPECT_NE(detail::CpuAutoPath(), TCpuPath::Auto);
  for (TCpuPath widest : {TCpuPath::Generic, TCpuPath::Avx2, TCpuPath::Avx512}) {
    EXPECT_EQ(detail::CpuPathFor(TCpuPath::Generic, widest), TCpuPath::Generic);
    for (TCpuPath asked : {TCpuPath::Auto, TCpuPath::Avx2, TCpuPath::Avx512}) {
      const TCpuPath got = detail::CpuPathFor(asked, widest);
      EXPECT_TRUE(detail::CpuPathAvailable(got));
      // The enum's numeric order is taken as the order of widths, Generic the narrowest.
      EXPECT_LE(static_cast<int>(got), static_cast<int>(widest));
      EXPECT_NE(got, TCpuPath::Auto);
      // A path the processor has is taken as asked when the kernel has it.
      if (asked != TCpuPath::Auto && detail::CpuPathAvailable(asked) &&
          static_cast<int>(asked) <= static_cast<int>(widest)) {
        EXPECT_EQ(got, asked);
      }
    }
  }
  EXPECT_STREQ(detail::CpuPathName(TCpuPath::Generic), "generic");
  EXPECT_STREQ(detail::CpuPathName(TCpuPath::Auto), detail::CpuPathName(detail::CpuAutoPath()));
}

TEST(MemoryStream, WritesReadsSeeksAndGrows) {
  TMemoryStream s;
  const char text[] = "abcdef";
  EXPECT_EQ(s.Write(text, 6), 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  char buffer[8] = {};
  // Six bytes written and position 2 leave four to read.
  EXPECT_EQ(s.Read(buffer, 8), 4);  // only what is there
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(s.Read(buffer, 1), 0);
  // Position is 6 after the reads; 6 - 10 = -4 is clamped to 0.
  EXPECT_EQ(s.Seek(-10, soCurrent), 0);  // clamped at the start
  // Seeking past the end is allowed; a read there returns 0.
  EXPECT_EQ(s.Seek(100, soBeginning), 100);
  EXPECT_EQ(s.Read(buffer, 1), 0);
}

TEST(FileStream, RoundTripsAndReportsMissingFiles) {
  const std::string name = "dari_platform_test.bin";
  {
    TFileStream out(name, fmCreate);
    out.WriteBuffer("xyz", 3);
  }
  {
    TFileStream in(name, fmOpenRead);
    EXPECT_EQ(in.Size(), 3);
    char buffer[4] = {};
    in.ReadBuffer(buffer, 3);
    EXPECT_STREQ(buffer, "xyz");
    // Read returns 0 at the end, short of the count, so ReadBuffer raises.
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EStreamError);
  }
  std::remove(name.c_str());
  EXPECT_THROW(TFileStream("no/such/dir/file.bin", fmOpenRead), EFOpenError);
}

TEST(UniformRandom, IsReproducibleAfterSeedingAndStaysInRange) {
  SeedUniformRandom(42);
  const double a = UniformRandom();
  const int32_t b = UniformRandomInt(10);
  SeedUniformRandom(42);
  EXPECT_EQ(UniformRandom(), a);
  EXPECT_EQ(UniformRandomInt(10), b);
  double sum = 0;
  int counts[7] = {};
  for (int i = 0; i < 70000; ++i) {
    const double r = UniformRandom();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    const int32_t k = UniformRandomInt(7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
    ++counts[k];
  }
  EXPECT_NEAR(sum / 70000, 0.5, 0.01);
  // 70000 draws over 7 values give 10000 expected per value.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(UniformRandomInt(0), 0);
  // A count of zero or less yields 0.
  EXPECT_EQ(UniformRandomInt(-5), 0);
}

}  // namespace
}  // namespace dari
