// The FFT kernel: a bit-reversal permutation, then the radix-2 stages in a
// cache-friendly order, vectorised across independent butterflies.
//
// Order of work. Blocks of up to kLeafLen samples run all their stages while
// they sit in the level-1 cache; above that, the stages that span a block run
// right after the block's parts are complete (depth first), so most passes over
// the data stay in the level-2 cache. Stages run two at a time on groups of four
// samples k, k + L, k + 2L, k + 3L (the butterflies of span L and then 2L on
// them), which halves the loads and stores. None of this changes a butterfly's
// operands, so every order gives the same bits.
//
// Vectors. A vector of W doubles holds W/2 complex samples (re, im), and one
// instruction serves the W/2 butterflies k..k+W/2-1 of a stage, which are
// independent; the twiddles of a stage are stored consecutively (FFTTwiddles),
// so they are loaded as one vector too. The complex product is the same in every
// lane and on every path: (wr br + (-wi) bi, wr bi + wi br), where negating a
// lane with a sign mask is exact, so wr br + (-wi) bi equals wr br - wi bi.
// The twiddle 1 (pair k = 0) is not multiplied at all, as in the scalar loop;
// the vector kernels put the plain operand into that lane.
#include "dari/fourier/internal/fft.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

#include "dari/platform/extended.h"

namespace dari::detail {

namespace {

// Complex entry k of the table gets (c, s).
void PutTwiddle(double* tw, size_t k, double c, double s) {
  tw[2 * k] = c;
  tw[2 * k + 1] = s;
}

}  // namespace

std::vector<double> FFTTwiddles(int n) {
  const size_t un = n < 1 ? 1 : static_cast<size_t>(n);
  std::vector<double> tw(2 * un, 0.0);
  double* t = tw.data();
  PutTwiddle(t, 0, 1.0, 0.0);
  if (un < 2) return tw;
  // The last stage (span n/2) holds cos, sin of 2 pi j / n for j < n/2 at
  // entries n/2 + j: one octant computed, the others mirrored.
  const size_t half = un / 2;
  double* g = t + 2 * half;
  if (un < 8) {
    PutTwiddle(g, 0, 1.0, 0.0);
    if (half >= 2) PutTwiddle(g, 1, 0.0, 1.0);
  } else {
    const Extended step = 2.0L * std::numbers::pi_v<Extended> / static_cast<Extended>(un);
    const size_t quarter = un / 4;
    for (size_t k = 0; k <= un / 8; ++k) {
      const Extended theta = step * static_cast<Extended>(k);
      const double c = static_cast<double>(std::cos(theta));
      const double s = k == 0 ? 0.0 : static_cast<double>(std::sin(theta));
      PutTwiddle(g, k, c, s);
      PutTwiddle(g, quarter - k, s, c);
      if (k > 0) {
        PutTwiddle(g, quarter + k, -s, c);
        PutTwiddle(g, half - k, -c, s);
      }
    }
  }
  // Span L uses the factor of pi k / L = 2 pi (k n / 2L) / n: entry 2k of span 2L.
  for (size_t L = half / 2; L >= 1; L /= 2)
    for (size_t k = 0; k < L; ++k) PutTwiddle(t, L + k, t[2 * (2 * L + 2 * k)], t[2 * (2 * L + 2 * k) + 1]);
  return tw;
}

std::shared_ptr<const std::vector<double>> SharedFFTTwiddles(int n) {
  static std::mutex lock;
  static std::shared_ptr<const std::vector<double>> last;  // the large table built last
  // Small tables cost microseconds: they are neither looked up nor kept, so
  // that the table of the default length of new blocks never evicts a large one.
  if (n <= 1024) return std::make_shared<const std::vector<double>>(FFTTwiddles(n));
  const size_t entries = 2 * static_cast<size_t>(n);
  {
    std::lock_guard<std::mutex> guard(lock);
    if (last && last->size() == entries) return last;
  }
  auto table = std::make_shared<const std::vector<double>>(FFTTwiddles(n));
  if (n <= (1 << 20)) {
    std::lock_guard<std::mutex> guard(lock);
    last = table;
  }
  return table;
}

namespace {

// Bit-reversal permutation of n complex samples (interleaved doubles): sample i
// and sample rev(i) exchange places, the same permutation as the classic
// j-counter sweep. Split i = (a, b, c) into q high, middle and q low bits; the
// partner of i is (rev c, rev b, rev a). So the 2^q x 2^q tile of samples with
// middle part b (2^q runs of 2^q consecutive samples) is exchanged, transposed
// and with rows and columns reversed, with the tile of rev b. Both tiles are
// copied to a buffer run by run, then written back run by run: every sample is
// read and written once, in runs of consecutive memory.
void BitReverse(double* x, int n) {
  auto reverse = [](size_t v, int width) {
    size_t r = 0;
    for (int b = 0; b < width; ++b) r = (r << 1) | ((v >> b) & 1u);
    return r;
  };
  int bits = 0;
  while ((size_t{1} << bits) < static_cast<size_t>(n)) ++bits;
  constexpr int kMaxQ = 4;
  const int q = std::min(kMaxQ, bits / 2);
  const int midBits = bits - 2 * q;
  const int highShift = bits - q;
  const size_t side = size_t{1} << q;
  size_t revLow[size_t{1} << kMaxQ];
  for (size_t v = 0; v < side; ++v) revLow[v] = reverse(v, q);
  constexpr size_t kTile = 2 << (2 * kMaxQ);  // doubles of the largest tile
  double tileB[kTile], tileRb[kTile];
  // Run r of the tile with middle part m starts at sample (r, m, 0).
  auto run = [&](size_t r, size_t m) { return x + 2 * ((r << highShift) | (m << q)); };
  auto load = [&](double* tile, size_t m) {
    for (size_t r = 0; r < side; ++r) std::memcpy(tile + 2 * side * r, run(r, m), 2 * side * sizeof(double));
  };
  // Sample (a, m, c) := sample (rev c, rev m, rev a), which is entry
  // (rev c, rev a) of the tile loaded from middle part rev m.
  auto store = [&](const double* partner, size_t m) {
    for (size_t a = 0; a < side; ++a) {
      double* dst = run(a, m);
      for (size_t c = 0; c < side; ++c)
        std::memcpy(dst + 2 * c, partner + 2 * (side * revLow[c] + revLow[a]), 2 * sizeof(double));
    }
  };
  for (size_t b = 0; b < (size_t{1} << midBits); ++b) {
    const size_t rb = reverse(b, midBits);
    if (rb < b) continue;
    load(tileB, b);
    if (rb == b) {
      store(tileB, b);
    } else {
      load(tileRb, rb);
      store(tileRb, b);
      store(tileB, rb);
    }
  }
}

// Vectors of W doubles (W/2 complex samples) and their lane shuffles. The
// helpers below take and return wide vectors by value; they are inlined into
// the function of their path, so no call passes such a vector, and the
// compiler's note that the calling convention of wide vectors differs between
// instruction sets does not apply (it is switched off for the rest of the file).
#pragma GCC diagnostic ignored "-Wpsabi"
using V2 = VecOf<2>::type;
using V4 = VecOf<4>::type;
using V8 = VecOf<8>::type;

// Lane shuffles with constant indices (__builtin_shufflevector: GCC 12 and Clang).
// (re, im) -> (im, re) in every complex lane.
inline V2 SwapReIm(V2 v) {
  return __builtin_shufflevector(v, v, 1, 0);
}
inline V4 SwapReIm(V4 v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}
inline V8 SwapReIm(V8 v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
// (c, s) -> (c, c) in every complex lane.
inline V2 DupRe(V2 v) {
  return __builtin_shufflevector(v, v, 0, 0);
}
inline V4 DupRe(V4 v) {
  return __builtin_shufflevector(v, v, 0, 0, 2, 2);
}
inline V8 DupRe(V8 v) {
  return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
}
// (c, s) -> (s, s) in every complex lane.
inline V2 DupIm(V2 v) {
  return __builtin_shufflevector(v, v, 1, 1);
}
inline V4 DupIm(V4 v) {
  return __builtin_shufflevector(v, v, 1, 1, 3, 3);
}
inline V8 DupIm(V8 v) {
  return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7);
}
// t with its first complex lane taken from b.
inline V2 FirstFrom(V2, V2 b) {
  return b;
}
inline V4 FirstFrom(V4 t, V4 b) {
  return __builtin_shufflevector(t, b, 4, 5, 2, 3);
}
inline V8 FirstFrom(V8 t, V8 b) {
  return __builtin_shufflevector(t, b, 8, 9, 2, 3, 4, 5, 6, 7);
}

template <int W>
using Vec = typename VecOf<W>::type;
template <int W>
struct IVecOf {
  typedef long long type __attribute__((vector_size(W * sizeof(double))));
};
template <int W>
using IVec = typename IVecOf<W>::type;

template <int W>
[[gnu::always_inline]] inline Vec<W> Load(const double* p) {
  Vec<W> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <int W>
[[gnu::always_inline]] inline void Store(double* p, Vec<W> v) {
  std::memcpy(p, &v, sizeof v);
}
template <int W>
[[gnu::always_inline]] inline Vec<W> Xor(Vec<W> a, Vec<W> m) {
  return reinterpret_cast<Vec<W>>(reinterpret_cast<IVec<W>>(a) ^ reinterpret_cast<IVec<W>>(m));
}

// A twiddle vector from W/2 table entries: (c, c) and the signed (-s, s) (forward)
// or (s, -s) (inverse) per complex lane.
template <int W>
struct Twiddle {
  Vec<W> re, im;
};
template <int W>
[[gnu::always_inline]] inline Twiddle<W> MakeTwiddle(const double* cs, Vec<W> signMask) {
  const Vec<W> v = Load<W>(cs);
  return {DupRe(v), Xor<W>(DupIm(v), signMask)};
}
template <int W>
[[gnu::always_inline]] inline Vec<W> Mul(const Twiddle<W>& w, Vec<W> b) {
  return w.re * b + w.im * SwapReIm(b);
}

// The sign mask: the real lanes negated for the forward direction, the
// imaginary lanes for the inverse.
template <int W>
[[gnu::always_inline]] inline Vec<W> SignMask(int sign) {
  Vec<W> m;
  for (int i = 0; i < W; ++i) m[i] = (i % 2 == 0) == (sign > 0) ? -0.0 : 0.0;
  return m;
}

template <int W>
struct Kernel {
  double* x;         // interleaved samples
  const double* tw;  // FFTTwiddles(n)
  Vec<W> sign;       // SignMask<W>(sign)
  V2 sign2;          // SignMask<2>(sign), for the first two stages
};

// The stage of span half (>= W/2) on the 2*half samples at block.
template <int W>
[[gnu::always_inline]] inline void Stage(const Kernel<W>& p, size_t block, size_t half) {
  constexpr size_t C = W / 2;
  double* a = p.x + 2 * block;
  double* b = a + 2 * half;
  const double* tw = p.tw + 2 * half;
  auto butterflies = [&](size_t k, bool first) {
    const Vec<W> av = Load<W>(a + 2 * k), bv = Load<W>(b + 2 * k);
    Vec<W> t = Mul<W>(MakeTwiddle<W>(tw + 2 * k, p.sign), bv);
    if (first) t = FirstFrom(t, bv);
    Store<W>(b + 2 * k, av - t);
    Store<W>(a + 2 * k, av + t);
  };
  butterflies(0, true);
  for (size_t k = C; k < half; k += C) butterflies(k, false);
}

// The stages of span half and 2*half (half >= W/2) on the 4*half samples at
// block. Pair k of span half has twiddle k of that stage; pairs k and k + half
// of span 2*half have twiddles k and k + half of the next.
template <int W>
[[gnu::always_inline]] inline void StagePair(const Kernel<W>& p, size_t block, size_t half) {
  constexpr size_t C = W / 2;
  double* x0 = p.x + 2 * block;
  double* x1 = x0 + 2 * half;
  double* x2 = x1 + 2 * half;
  double* x3 = x2 + 2 * half;
  const double* tw1 = p.tw + 2 * half;
  const double* tw2 = p.tw + 4 * half;
  auto butterflies = [&](size_t k, bool first) {
    const size_t o = 2 * k;
    const Vec<W> a0 = Load<W>(x0 + o), a1 = Load<W>(x1 + o), a2 = Load<W>(x2 + o), a3 = Load<W>(x3 + o);
    const Twiddle<W> w1 = MakeTwiddle<W>(tw1 + o, p.sign);
    Vec<W> t = Mul<W>(w1, a1);
    if (first) t = FirstFrom(t, a1);
    const Vec<W> b0 = a0 + t, b1 = a0 - t;
    t = Mul<W>(w1, a3);
    if (first) t = FirstFrom(t, a3);
    const Vec<W> b2 = a2 + t, b3 = a2 - t;
    t = Mul<W>(MakeTwiddle<W>(tw2 + o, p.sign), b2);
    if (first) t = FirstFrom(t, b2);
    Store<W>(x0 + o, b0 + t);
    Store<W>(x2 + o, b0 - t);
    t = Mul<W>(MakeTwiddle<W>(tw2 + 2 * half + o, p.sign), b3);
    Store<W>(x1 + o, b1 + t);
    Store<W>(x3 + o, b1 - t);
  };
  butterflies(0, true);
  for (size_t k = C; k < half; k += C) butterflies(k, false);
}

// Every stage of the len <= kLeafLen samples at block.
template <int W>
[[gnu::always_inline]] inline void Leaf(const Kernel<W>& p, size_t block, size_t len) {
  double* x = p.x + 2 * block;
  if (len == 2) {
    const V2 a = Load<2>(x), b = Load<2>(x + 2);
    Store<2>(x, a + b);
    Store<2>(x + 2, a - b);
    return;
  }
  if (len < 4) return;
  // Spans 1 and 2 together; their twiddles are 1 and sign * i, and
  // sign * i * b = (-sign bi, sign br) is b with its parts exchanged and one
  // of them negated.
  for (size_t g = 0; g < len; g += 4) {
    double* y = x + 2 * g;
    const V2 a0 = Load<2>(y), a1 = Load<2>(y + 2), a2 = Load<2>(y + 4), a3 = Load<2>(y + 6);
    const V2 b0 = a0 + a1, b1 = a0 - a1, b2 = a2 + a3, b3 = a2 - a3;
    const V2 t = Xor<2>(SwapReIm(b3), p.sign2);
    Store<2>(y, b0 + b2);
    Store<2>(y + 4, b0 - b2);
    Store<2>(y + 2, b1 + t);
    Store<2>(y + 6, b1 - t);
  }
  size_t half = 4;
  for (; 4 * half <= len; half *= 4)
    for (size_t g = 0; g < len; g += 4 * half) StagePair<W>(p, block + g, half);
  if (half < len)
    for (size_t g = 0; g < len; g += 2 * half) Stage<W>(p, block + g, half);
}

constexpr size_t kLeafLen = 1024;

// The butterflies after the bit reversal. Above the leaves, the blocks form a
// tree: the whole block splits into four quarters (two halves where a half is
// already a leaf) down to leaves of kLeafLen samples. The leaves run in storage
// order, and after each leaf every block that it completes runs its spanning
// stages, smallest block first: the depth-first order of the tree.
template <int W>
[[gnu::always_inline]] inline void Butterflies(double* x, const double* tw, size_t n, int sign) {
  const Kernel<W> p{x, tw, SignMask<W>(sign), SignMask<2>(sign)};
  size_t levelLen[32];
  bool levelPaired[32];
  int levels = 0;
  size_t leafLen = n;
  while (leafLen > kLeafLen) {
    levelPaired[levels] = leafLen / 2 > kLeafLen;
    levelLen[levels++] = leafLen;
    leafLen /= levelPaired[levels - 1] ? 4 : 2;
  }
  for (size_t block = 0; block < n; block += leafLen) {
    Leaf<W>(p, block, leafLen);
    const size_t end = block + leafLen;
    for (int l = levels - 1; l >= 0 && end % levelLen[l] == 0; --l) {
      const size_t start = end - levelLen[l];
      if (levelPaired[l])
        StagePair<W>(p, start, levelLen[l] / 4);
      else
        Stage<W>(p, start, levelLen[l] / 2);
    }
  }
}

using ButterflyFn = void (*)(double*, const double*, size_t, int);

void ButterfliesGeneric(double* x, const double* tw, size_t n, int sign) {
  Butterflies<2>(x, tw, n, sign);
}

#ifdef DARI_CPU_X86
DARI_TARGET_AVX2 void ButterfliesAvx2(double* x, const double* tw, size_t n, int sign) {
  Butterflies<4>(x, tw, n, sign);
}

DARI_TARGET_AVX512 void ButterfliesAvx512(double* x, const double* tw, size_t n, int sign) {
  Butterflies<8>(x, tw, n, sign);
}
#endif

ButterflyFn FunctionOf(TCpuPath Path) {
  switch (Path) {
#ifdef DARI_CPU_X86
    case TCpuPath::Avx512: return ButterfliesAvx512;
    case TCpuPath::Avx2: return ButterfliesAvx2;
#endif
    default: return ButterfliesGeneric;
  }
}

}  // namespace

void FFTInPlace(double* x, const double* Tw, int n, int sign, TCpuPath Path) {
  if (n < 2) return;
  BitReverse(x, n);
  FunctionOf(CpuPathFor(Path, TCpuPath::Avx512))(x, Tw, static_cast<size_t>(n), sign);
}

}  // namespace dari::detail
