#include "dari/statis/distributions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "dari/platform/extended.h"
#include "dari/platform/numeric.h"

namespace dari {

namespace {

constexpr Extended kSqrt2Pi = 2.50662827463100050242L;
constexpr Extended kInvSqrt2Pi = 0.398942280401432678L;
constexpr Extended kPi = 3.14159265358979323846264338327950288L;
constexpr Extended kLnGammaCof[6] = {76.18009173L,   -86.50532033L,   24.01409822L,
                                     -1.231739516L,  0.00120858003L, -5.36382e-06L};

// The series and the continued fractions run until a term changes the result by
// less than this relative amount (near the rounding of Extended), so that their
// truncation stays far below the accuracy promised for the results.
constexpr Extended kConvergenceEps = 1e-17L;
// Bounds on the terms. They are reached only where a method does not converge:
// the continued fraction of the incomplete gamma function needs about sqrt(a)
// terms next to x = a (where large shapes use the asymptotic expansion instead);
// the power series stalls once a + k no longer changes in Extended, which the
// bound keeps finite in time; the continued fraction of the incomplete beta
// function needs about sqrt(max(a, b)) terms near its mean, some 1e5 for the
// largest integer degrees of freedom.
constexpr int kGammaCFMaxIter = 100000;
constexpr int kGammaSeriesMaxIter = 1000000;
constexpr int kBetaCFMaxIter = 1000000;
// Shapes from which the incomplete gamma function uses the uniform asymptotic
// expansion while x lies within this relative distance of a.
constexpr Extended kTemmeMinShape = 20;
constexpr Extended kTemmeMaxRelDist = 0.5L;
constexpr int kNormalQuantileMaxIter = 200;
constexpr Extended kRootRelWidth = 1e-12L;
constexpr int kRootBisectMaxIter = 300;
// Above this product of the sample sizes the U distribution is approximated.
constexpr int64_t kUExactMaxProduct = 40000;

Extended LnGammaX(Extended x) {
  if (!(x > 0)) return 0;  // also NaN
  if (std::isinf(x)) return x;
  Extended ser = 1;
  for (int i = 0; i < 6; ++i) ser += kLnGammaCof[i] / (x + i);
  return (x - 0.5L) * std::log(x + 4.5L) - (x + 4.5L) + std::log(kSqrt2Pi * ser);
}

// Taylor coefficients in eta of the first eight coefficient functions C_k(eta) of
// Temme's uniform asymptotic expansion of the incomplete gamma function (N. M.
// Temme, "The asymptotic expansion of the incomplete gamma functions", SIAM J.
// Math. Anal. 10 (1979)): C_0 = 1/(lambda - 1) - 1/eta, C_k = (1/eta) C_k-1' +
// (-1)^k g_k / (lambda - 1) with the Stirling coefficients g_k of Gamma*(a),
// expanded exactly in rational arithmetic and rounded to 21 digits.
constexpr Extended kTemmeCoef[8][25] = {
    {-3.33333333333333333333e-1L,  8.33333333333333333333e-2L,   -1.48148148148148148148e-2L,
     1.15740740740740740741e-3L,   3.52733686067019400353e-4L,   -1.787551440329218107e-4L,
     3.9192631785224377817e-5L,    -2.18544851067999216147e-6L,  -1.8540622107151599607e-6L,
     8.29671134095308600502e-7L,   -1.76659527368260793044e-7L,  6.70785354340149858037e-9L,
     1.02618097842403080426e-8L,   -4.38203601845335318655e-9L,  9.14769958223679023418e-10L,
     -2.55141939949462497669e-11L, -5.83077213255042506746e-11L, 2.43619480206674162437e-11L,
     -5.02766928011417558909e-12L, 1.10043920319561347708e-13L,  3.37176326240098537883e-13L,
     -1.39238872241816206592e-13L, 2.8534893807047443204e-14L,   -5.13911183424257261899e-16L,
     -1.97522882943494428354e-15L},
    {-1.85185185185185185185e-3L,  -3.47222222222222222222e-3L,  2.64550264550264550265e-3L,
     -9.90226337448559670782e-4L,  2.05761316872427983539e-4L,   -4.0187757201646090535e-7L,
     -1.8098550334489977837e-5L,   7.64916091608111008464e-6L,   -1.61209008945634460038e-6L,
     4.64712780280743434226e-9L,   1.37863344691572095931e-7L,   -5.75254560351770496402e-8L,
     1.19516285997781473243e-8L,   -1.75432417197476476238e-11L, -1.00915437106004126275e-9L,
     4.16279299184258263623e-10L,  -8.56390702649298063807e-11L, 6.06721510160475861513e-14L,
     7.16249896481148539008e-12L,  -2.93318664377143711741e-12L, 5.9966963656836887233e-13L,
     -2.16717865273233141017e-16L, -4.97833997236926164053e-14L, 2.02916288237134247737e-14L,
     -4.13125571381061004935e-15L},
    {4.13359788359788359788e-3L,  -2.68132716049382716049e-3L,  7.71604938271604938272e-4L,
     2.00938786008230452675e-6L,  -1.07366532263651605215e-4L,  5.29234488291201254164e-5L,
     -1.27606351886187277134e-5L, 3.42357873409613807419e-8L,   1.37219573090629332056e-6L,
     -6.29899213838005502291e-7L, 1.42806142060642417916e-7L,   -2.04770984219908660149e-10L,
     -1.40925299108675210533e-8L, 6.22897408492202203356e-9L,   -1.36704883966171134993e-9L,
     9.42835615901467819548e-13L, 1.28722524000893180595e-10L,  -5.56459561343633211465e-11L,
     1.19759355463669810036e-11L, -4.16897822518386350404e-15L, -1.09406404278845944099e-12L,
     4.66223994639013574633e-13L, -9.90510576390690597844e-14L, 1.89318767683735145057e-17L,
     8.85922187259112726176e-15L},
    {6.49434156378600823045e-4L,   2.29472093621399176955e-4L,  -4.69189494395255712128e-4L,
     2.67720632062838852962e-4L,   -7.56180167188397641073e-5L, -2.39650511386729665193e-7L,
     1.10826541153473023615e-5L,   -5.6749528269915965675e-6L,  1.42309007324358839146e-6L,
     -2.78610802915281422406e-11L, -1.69584040919302772899e-7L, 8.09946490538808236335e-8L,
     -1.91111684859736540607e-8L,  2.39286204398081179686e-12L, 2.0620131815488798437e-9L,
     -9.46049666185513217375e-10L, 2.1541049775774907838e-10L,  -1.38882333681390304603e-14L,
     -2.18947616819639394064e-11L, 9.79099895117168512568e-12L, -2.17821918801809621154e-12L,
     6.20881957340790142582e-17L,  2.12697836327973697697e-13L, -9.34468879151743333127e-14L,
     2.04536712267828493249e-14L},
    {-8.61888290916711698605e-4L,  7.84039221720066627474e-4L,   -2.99072480303190179733e-4L,
     -1.46384525788434181781e-6L,  6.64149821546512218666e-5L,   -3.96836504717943466443e-5L,
     1.13757269706784190981e-5L,   2.50749722623753280165e-10L,  -1.69541495365583060147e-6L,
     8.90750753220530968883e-7L,   -2.29293483400080487057e-7L,  2.95679413754404904697e-11L,
     2.88658297427087836297e-8L,   -1.41897394378032193895e-8L,  3.4463580499464897066e-9L,
     -2.3024517174528067132e-13L,  -3.94092330280464052751e-10L, 1.86023389685045019134e-10L,
     -4.35632300505661804381e-11L, 1.27860010162962312661e-15L,  4.679275026657919462e-12L,
     -2.14924647061348285411e-12L, 4.90881561480965216324e-13L,  -6.33859148489156032605e-18L,
     -5.04533206908009435734e-14L},
    {-3.36798553366358150309e-4L,  -6.97281375836585777429e-5L,  2.77275324495939207873e-4L,
     -1.99325705161888477003e-4L,  6.79778047793720783882e-5L,   1.41906292064396701483e-7L,
     -1.35940481897686932785e-5L,  8.01847025633420153972e-6L,   -2.29148117650809517038e-6L,
     -3.25247355129845395166e-10L, 3.46528464910852649559e-7L,   -1.84471871911713432765e-7L,
     4.82409670378941807564e-8L,   -1.79894667217435153026e-14L, -6.30619450001352343518e-9L,
     3.16241762877456793774e-9L,   -7.84092425369742929001e-10L, 5.19267916525404072378e-15L,
     9.3589442423067835846e-11L,   -4.51342621616327823101e-11L, 1.0799129993116827041e-11L,
     -3.66188671268525201091e-17L, -1.21090206905515498799e-12L, 5.68074358499056433289e-13L,
     -1.32496599163408290878e-13L},
    {5.31307936463992223166e-4L,  -5.92166437353693882865e-4L,  2.70878209671804482771e-4L,
     7.90235323266032787212e-7L,  -8.15396936756196875093e-5L,  5.61168275310624965004e-5L,
     -1.83291165828433755673e-5L, -3.07961345060330478256e-9L,  3.46515536880360908674e-6L,
     -2.0291327396058603727e-6L,  5.7887928631490037089e-7L,    2.33863067382665698933e-13L,
     -8.82860074633048352505e-8L, 4.74359588804081278032e-8L,   -1.25454150207103824457e-8L,
     8.64964885801029247135e-14L, 1.68460589792640627084e-9L,   -8.57549282357759472856e-10L,
     2.15982249292321251885e-10L, -7.61323052047615386835e-16L, -2.66398220085361437136e-11L,
     1.30657005366110572948e-11L, -3.17991639023679766819e-12L, 4.71097612136743147024e-18L,
     3.69028008427634670964e-13L},
    {3.44367606892377671254e-4L,   5.17179090826059219337e-5L,  -3.34931610811422363117e-4L,
     2.81269515476323702274e-4L,   -1.09765822446847310235e-4L, -1.27410090954844853795e-7L,
     2.77444515115636441571e-5L,   -1.82634888057113326614e-5L, 5.78769494973505239894e-6L,
     4.93875893393627039982e-10L,  -1.05953670140260427338e-6L, 6.16671437611040747859e-7L,
     -1.75629733590604619379e-7L,  -1.2974473287015438707e-12L, 2.69542360628896598369e-8L,
     -1.45783529087312709769e-8L,  3.88764595938617499807e-9L,  -3.88100225101941212554e-17L,
     -5.32799417387728672094e-10L, 2.7437977643314845126e-10L,  -6.99579609207056790942e-11L,
     2.58998638748684809801e-17L,  8.85668909966963808841e-12L, -4.40316881587131095155e-12L,
     1.08655619470916538997e-12L},
};

// ln Gamma(a) - ((a - 1/2) ln a - a + ln(2 pi)/2), Stirling's series to the term in
// B_12; for a >= 20 the truncation error is below 1e-19.
Extended StirlingTail(Extended a) {
  static constexpr Extended kB[6] = {1.0L / 12,    -1.0L / 360, 1.0L / 1260,
                                     -1.0L / 1680, 1.0L / 1188, -691.0L / 360360};
  const Extended r = 1 / a, r2 = r * r;
  Extended s = kB[5];
  for (int k = 4; k >= 0; --k) s = s * r2 + kB[k];
  return s * r;
}

// Both halves of the regularised incomplete gamma function, each evaluated on the
// branch that gives it directly: the series gives P, the continued fraction Q, and the
// other is its complement. Requires x > 0 and a > 0, both finite.
struct TGammaPQ {
  Extended P;
  Extended Q;
};

// w - ln(1 + w) for w > -1 without the cancellation of its two terms near w = 0,
// where it is w^2/2 - w^3/3 + ... (ten terms for |w| < 0.01, truncation below 1e-21
// relative).
Extended HalfEtaSquared(Extended w) {
  if (std::fabs(w) >= 0.01L) return w - std::log1p(w);
  Extended s = 0;
  for (int j = 11; j >= 2; --j) s = s * -w + 1.0L / j;
  return w * w * s;
}

// Temme's expansion: with lambda = x / a and eta^2 / 2 = lambda - 1 - ln lambda
// (eta of the sign of lambda - 1),
//   Q(a, x) = erfc(eta sqrt(a/2)) / 2 + R,  P(a, x) = erfc(-eta sqrt(a/2)) / 2 - R,
//   R = exp(-a eta^2 / 2) / sqrt(2 pi a) * sum_k C_k(eta) a^-k.
// Eight terms of 25 Taylor coefficients give an absolute error below 1e-14 for
// a >= 20 and |lambda - 1| <= 0.6; no gamma function value enters.
TGammaPQ IncGammaTemme(Extended x, Extended a) {
  const Extended w = (x - a) / a;  // lambda - 1
  const Extended half = HalfEtaSquared(w);
  Extended eta = std::sqrt(2 * std::fmax(half, Extended{0}));
  if (w < 0) eta = -eta;
  Extended sum = 0;
  for (int k = static_cast<int>(std::size(kTemmeCoef)) - 1; k >= 0; --k) {
    const Extended* c = kTemmeCoef[k];
    Extended ck = c[std::size(kTemmeCoef[0]) - 1];
    for (int n = static_cast<int>(std::size(kTemmeCoef[0])) - 2; n >= 0; --n) ck = ck * eta + c[n];
    sum = sum / a + ck;
  }
  const Extended r = std::exp(-a * half) / std::sqrt(2 * kPi * a) * sum;
  const Extended z = eta * std::sqrt(a / 2);
  return {std::erfc(-z) / 2 - r, std::erfc(z) / 2 + r};
}

// The power series for P below x = a + 1, the continued fraction for Q above it,
// each run to convergence; shapes of at least kTemmeMinShape use Temme's expansion
// while x is within kTemmeMaxRelDist * a of a, where the series and the continued
// fraction would need about sqrt(a) terms.
TGammaPQ IncGammaPQ(Extended x, Extended a) {
  if (a >= kTemmeMinShape && std::fabs(x - a) <= kTemmeMaxRelDist * a) return IncGammaTemme(x, a);
  // Prefactor x^a e^-x / Gamma(a). From shape 20 on it is formed from Stirling's
  // series, ln g = -a (w - ln(1 + w)) + ln(a / 2 pi) / 2 - StirlingTail(a) with
  // w = x/a - 1, which avoids the cancellation of a ln x against ln Gamma(a) and the
  // error of LnGamma, so both sides of the switch to Temme's expansion agree to
  // rounding.
  Extended lng;
  if (a >= kTemmeMinShape) {
    const Extended w = (x - a) / a;
    lng = -a * HalfEtaSquared(w) + std::log(a / (2 * kPi)) / 2 - StirlingTail(a);
  } else {
    lng = a * std::log(x) - x - LnGammaX(a);
  }
  const Extended g = std::exp(lng);
  if (x < a + 1) {
    Extended ap = a;
    Extended del = 1 / a;
    Extended sum = del;
    for (int i = 0; i < kGammaSeriesMaxIter; ++i) {
      ap += 1;
      del *= x / ap;
      sum += del;
      if (std::fabs(del) < kConvergenceEps * std::fabs(sum)) break;
    }
    const Extended p = g * sum;
    return {p, 1 - p};
  }
  Extended a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, gold = 0, G = 0;
  for (int n = 1; n <= kGammaCFMaxIter; ++n) {
    const Extended ana = n - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const Extended anf = n * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0) {
      fac = 1 / a1;
      G = b1 * fac;
      if (std::fabs((G - gold) / G) < kConvergenceEps) break;
      gold = G;
    }
  }
  const Extended q = g * G;
  return {1 - q, q};
}

// P(a, x) with the domain guards of IncompleteGamma.
TGammaPQ IncGammaGuarded(Extended x, Extended a) {
  if (!(x > 0) || !(a > 0) || std::isinf(a)) return {0, 1};
  if (std::isinf(x)) return {1, 0};
  return IncGammaPQ(x, a);
}

// Continued fraction of the incomplete beta function, run to convergence.
Extended BetaCF(Extended x, Extended a, Extended b) {
  const Extended qab = a + b, qap = a + 1, qam = a - 1;
  Extended am = 1, bm = 1, az = 1;
  Extended bz = 1 - qab * x / qap;
  for (int m = 1; m <= kBetaCFMaxIter; ++m) {
    const Extended em = m, tem = 2 * em;
    Extended d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const Extended ap = az + d * am;
    const Extended bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    const Extended bpp = bp + d * bz;
    const Extended aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = (ap + d * az) / bpp;
    bz = 1;
    if (std::fabs(az - aold) < kConvergenceEps * std::fabs(az)) break;
  }
  return az;
}

// I_x(a, b) with y = 1 - x given separately, so that callers who know y more
// precisely than 1 - x (the upper tails of F and t) keep its digits.
Extended IncBetaXY(Extended x, Extended y, Extended a, Extended b) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  if (std::isnan(x) || !(a > 0) || !(b > 0) || std::isinf(a) || std::isinf(b)) return 0;
  if (x == 0) return 0;
  if (y == 0) return 1;
  const Extended bt =
      std::exp(LnGammaX(a + b) - LnGammaX(a) - LnGammaX(b) + a * std::log(x) + b * std::log(y));
  if (x < (a + 1) / (a + b + 2)) return bt * BetaCF(x, a, b) / a;
  return 1 - bt * BetaCF(y, b, a) / b;
}

Extended IncBetaX(Extended x, Extended a, Extended b) {
  return IncBetaXY(x, 1 - x, a, b);
}

Extended NormalIntegralX(Extended x) {
  if (std::isnan(x)) return x;
  const TGammaPQ pq = IncGammaGuarded(0.5L * x * x, 0.5L);
  // Below 0 the result is 0.5 * (1 - P) = 0.5 * Q, taken directly so that the lower
  // tail keeps its relative precision (the quantile bisects on it).
  return x > 0 ? 0.5L * (1 + pq.P) : 0.5L * pq.Q;
}

// Root of an increasing function on (0, inf), given by Below(x): true while x lies
// below the root. The root is bracketed by doubling or halving from Start (bounded by
// the double range), then bisected to a relative width of kRootRelWidth.
template <class TBelow>
double SolvePositive(TBelow Below, Extended Start) {
  constexpr Extended kMax = DBL_MAX;
  constexpr Extended kMin = DBL_TRUE_MIN;
  if (!(Start > 0) || !std::isfinite(Start)) Start = 1;
  Extended lo, hi;
  if (Below(Start)) {
    lo = Start;
    hi = 2 * Start;
    while (Below(hi)) {
      lo = hi;
      if (hi >= kMax) return DBL_MAX;
      hi = std::fmin(2 * hi, kMax);
    }
  } else {
    hi = Start;
    lo = Start / 2;
    while (!Below(lo)) {
      hi = lo;
      if (lo <= kMin) return static_cast<double>(lo);
      lo /= 2;
    }
  }
  for (int i = 0; i < kRootBisectMaxIter; ++i) {
    const Extended mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    if (Below(mid))
      lo = mid;
    else
      hi = mid;
    if (hi - lo <= kRootRelWidth * hi) break;
  }
  return static_cast<double>(lo + (hi - lo) / 2);
}

bool IsProbability(double p) { return p > 0 && p < 1; }

Extended Chi2IntegralX(Extended x, int df) {
  if (!(x > 0)) return 0;
  return IncGammaGuarded(x / 2, static_cast<Extended>(df) / 2).P;
}

Extended FIntegralX(Extended x, int df1, int df2) {
  if (!(x > 0)) return 0;
  if (std::isinf(x)) return 1;
  const Extended d1 = df1, d2 = df2, s = d1 * x + d2;
  return IncBetaXY(d1 * x / s, d2 / s, d1 / 2, d2 / 2);
}

// Upper tail P(F > x) = I_{d2/(d1 x + d2)}(d2/2, d1/2) for x > 0, evaluated
// directly so that it keeps its relative precision far out.
Extended FUpperTailX(Extended x, int df1, int df2) {
  if (std::isinf(x)) return 0;
  const Extended d1 = df1, d2 = df2, s = d1 * x + d2;
  return IncBetaXY(d2 / s, d1 * x / s, d2 / 2, d1 / 2);
}

// Upper tail P(T > t) for t >= 0.
Extended TUpperTailX(Extended t, int df) {
  const Extended d = df, s = d + t * t;
  return 0.5L * IncBetaXY(d / s, t * t / s, d / 2, 0.5L);
}

// Number of arrangements of m + n items with U = 0 .. m*n, m <= n: the coefficients of
// the Gaussian binomial [m+n choose m]_q, built as the product over i = 1..m of
// (1 - q^(n+i)) / (1 - q^i). After step i the array holds [n+i choose i]_q, whose
// coefficients are symmetric; the lower half is computed with at most mild
// cancellation, so the upper half is mirrored from it.
std::vector<Extended> UCounts(int m, int n) {
  const int64_t deg = static_cast<int64_t>(m) * n;
  std::vector<Extended> c(static_cast<size_t>(deg) + 1, 0);
  c[0] = 1;
  for (int i = 1; i <= m; ++i) {
    const int64_t cur = static_cast<int64_t>(i) * n;
    const int64_t shift = static_cast<int64_t>(n) + i;
    for (int64_t k = cur; k >= shift; --k) c[k] -= c[k - shift];
    for (int64_t k = i; k <= cur; ++k) c[k] += c[k - i];
    for (int64_t k = 0; k < cur - k; ++k) c[cur - k] = c[k];
  }
  return c;
}

struct TUDist {
  bool Exact;
  std::vector<Extended> Cum;  // exact: P(U <= u), u = 0 .. nA*nB
  Extended Mean, Sd;
  int64_t Max;
};

TUDist MakeUDist(int nA, int nB) {
  TUDist d;
  d.Max = static_cast<int64_t>(nA) * nB;
  d.Exact = d.Max <= kUExactMaxProduct;
  d.Mean = static_cast<Extended>(d.Max) / 2;
  d.Sd = std::sqrt(static_cast<Extended>(d.Max) * (static_cast<Extended>(nA) + nB + 1) / 12);
  if (d.Exact) {
    d.Cum = UCounts(std::min(nA, nB), std::max(nA, nB));
    Extended total = 0;
    for (Extended v : d.Cum) total += v;
    Extended run = 0;
    for (Extended& v : d.Cum) {
      run += v;
      v = run / total;
    }
  }
  return d;
}

// P(U <= u) for u in the lower half (u <= Max - u - 1), where it is small and
// kept to its relative precision.
Extended ULowerCum(const TUDist& d, int64_t u) {
  if (u < 0) return 0;
  if (d.Exact) return d.Cum[static_cast<size_t>(u)];
  return NormalIntegralX((static_cast<Extended>(u) + 0.5L - d.Mean) / d.Sd);
}

// P(U <= u) for any u. The distribution is symmetric, P(U = u) = P(U = Max - u),
// so the upper half is 1 - P(U <= Max - u - 1), from the lower half.
Extended UCum(const TUDist& d, int64_t u) {
  if (u < 0) return 0;
  if (u >= d.Max) return 1;
  if (u <= d.Max - u - 1) return ULowerCum(d, u);
  return 1 - ULowerCum(d, d.Max - u - 1);
}

// P(U = u) for 0 <= u <= Max, taken in the lower half, where it is the difference
// of two small cumulative values instead of two values near 1.
Extended UDens(const TUDist& d, int64_t u) {
  if (u > d.Max - u) u = d.Max - u;
  if (2 * u == d.Max) return UCum(d, u) - UCum(d, u - 1);  // the centre: both halves meet
  return ULowerCum(d, u) - ULowerCum(d, u - 1);
}

Extended Poly(const Extended* c, int nc, Extended x) {
  Extended r = c[nc - 1];
  for (int i = nc - 2; i >= 0; --i) r = r * x + c[i];
  return r;
}

}  // namespace

// --- Standard normal -------------------------------------------------------------

double nDistriDensity(double x) {
  const Extended xe = x;
  return static_cast<double>(std::exp(-0.5L * xe * xe) * kInvSqrt2Pi);
}

double nDistriIntegral(double x) { return static_cast<double>(NormalIntegralX(x)); }

double nDistriQuantile(double p) {
  if (!IsProbability(p)) return 0;
  // Starting estimate, Abramowitz and Stegun 26.2.23 (absolute error below 4.5e-4).
  // For p < 0.5 the tail 1 - q equals p; it is taken as p so that tiny p survive.
  const Extended tail = p < 0.5 ? static_cast<Extended>(p) : 1 - static_cast<Extended>(p);
  const Extended s = p < 0.5 ? -1 : 1;
  const Extended t = std::sqrt(-2 * std::log(tail));
  const Extended x0 =
      s * (t - (2.515517L + 0.802853L * t + 0.010328L * t * t) /
                   (1 + 1.432788L * t + 0.189269L * t * t + 0.001308L * t * t * t));
  Extended w = std::fabs(x0);
  if (w < 0.1L) w = 0.1L;
  Extended lower = x0 - 0.1L * w;
  Extended upper = x0 + 0.1L * w;
  // Bisection to a relative error of 1e-8 in p. Where Phi cannot resolve p that finely
  // the midpoint stops moving, and the iteration bound ends it in any case.
  Extended mid = (lower + upper) / 2;
  for (int i = 0; i < kNormalQuantileMaxIter; ++i) {
    mid = (lower + upper) / 2;
    if (i > 0 && (mid <= lower || mid >= upper)) break;
    const Extended f = NormalIntegralX(mid);
    if (f > p)
      upper = mid;
    else
      lower = mid;
    if (std::fabs(f - p) / p < 1e-8L) break;
  }
  return static_cast<double>(mid);
}

// --- Error function --------------------------------------------------------------

double Erf(double x) {
  if (std::isnan(x)) return x;
  const Extended xe = x;
  const Extended p = IncGammaGuarded(xe * xe, 0.5L).P;
  return static_cast<double>(x >= 0 ? p : -p);
}

double ErfApprox(double x) {
  const Extended z = std::fabs(static_cast<Extended>(x));
  const Extended t = 1 / (1 + 0.5L * z);
  Extended c =
      t * std::exp(-z * z - 1.26551223L +
                   t * (1.00002368L +
                        t * (0.37409196L +
                             t * (0.09678418L +
                                  t * (-0.18628806L +
                                       t * (0.27886807L +
                                            t * (-1.13520398L +
                                                 t * (1.48851587L +
                                                      t * (-0.82215223L + t * 0.17087277L)))))))));
  if (x < 0) c = 2 - c;
  return static_cast<double>(1 - c);
}

// --- Gamma and beta --------------------------------------------------------------

double IncompleteGamma(double x, double a) {
  return static_cast<double>(IncGammaGuarded(x, a).P);
}

double LnGamma(double x) { return static_cast<double>(LnGammaX(x)); }

double LnBeta(double a, double b) {
  if (!(a >= 0) || !(b >= 0) || std::isinf(a) || std::isinf(b)) return 0;
  const Extended ae = a, be = b;
  return static_cast<double>(LnGammaX(ae) + LnGammaX(be) - LnGammaX(ae + be));
}

double IncompleteBeta(double x, double a, double b) {
  return static_cast<double>(IncBetaX(x, a, b));
}

// --- Combinatorics ---------------------------------------------------------------

int BinomCoeff(int n, int k) {
  if (n < 0 || k < 0 || k > n) return 0;
  const Extended ne = n, ke = k;
  const Extended v = std::exp(LnGammaX(ne + 1) - LnGammaX(ke + 1) - LnGammaX(ne - ke + 1));
  const Extended r = std::nearbyint(v);
  if (!(r <= static_cast<Extended>(std::numeric_limits<int32_t>::max())))
    throw DARIStatisError("BinomCoeff: result exceeds the integer range");
  return static_cast<int>(r);
}

double LnBinomCoeff(int n, int k) {
  if (n < 0 || k < 0 || k > n) return -1;
  const Extended ne = n, ke = k;
  return static_cast<double>(LnGammaX(ne + 1) - LnGammaX(ke + 1) - LnGammaX(ne - ke + 1));
}

double HyperGeoDistriDensity(double p, int npop, int nsample, int k) {
  if (!(p >= 0 && p <= 1))
    throw DARIStatisError("HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  if (npop < 1) throw DARIStatisError("HyperGeoDistriDensity: npop must be greater than 0");
  if (nsample > npop)
    throw DARIStatisError("HyperGeoDistriDensity: nsample must not be greater than npop");
  if (nsample < 1)
    throw DARIStatisError("HyperGeoDistriDensity: nsample must not be less than 1");
  const int64_t M = RoundToIntSaturated(static_cast<double>(npop) * p);
  const int64_t N = npop, n = nsample, kk = k;
  if (kk < 0 || kk > M || kk > n || kk < n - (N - M)) return 0;
  auto lg = [](int64_t v) { return LnGammaX(static_cast<Extended>(v)); };
  const Extended s = lg(M + 1) - lg(kk + 1) - lg(M - kk + 1) + lg(N - M + 1) - lg(n - kk + 1) -
                     lg(N - M - n + kk + 1) - lg(N + 1) + lg(n + 1) + lg(N - n + 1);
  return static_cast<double>(std::exp(s));
}

// --- Other densities and transforms ----------------------------------------------

double WeibullDensity(double x, double beta, double eta) {
  if (!(x > 0) || !(eta > 0) || !(beta > 0) || std::isinf(x) || std::isinf(eta) ||
      std::isinf(beta))
    return 0;
  const Extended xe = x, be = beta, ee = eta;
  const Extended scaled = std::exp(be * std::log(xe / ee));  // (x/eta)^beta
  const Extended xPow = std::exp((be - 1) * std::log(xe));   // x^(beta-1)
  const Extended etaPow = std::exp(be * std::log(ee));       // eta^beta
  return static_cast<double>(std::exp(-scaled) * be * xPow / etaPow);
}

double FisherTransform(double r) {
  if (!(r > -1 && r < 1)) throw DARIStatisError("FisherTransform: argument out of range");
  const Extended re = r;
  return static_cast<double>(0.5L * std::log((1 + re) / (1 - re)));
}

double FisherTransformInv(double z) {
  // tanh(z) is (e^2z - 1)/(e^2z + 1) without the overflow of e^2z for large z.
  return static_cast<double>(std::tanh(static_cast<Extended>(z)));
}

double ConfidenceInterval(double alpha, double s, int n) {
  if (n <= 0) return 0;
  const Extended q = nDistriQuantile(1 - alpha / 2);
  return static_cast<double>(q * s / std::sqrt(static_cast<Extended>(n)));
}

double CalcFishQ(double m1, double m2, double s1, double s2) {
  Extended den = static_cast<Extended>(s1) * s1 + static_cast<Extended>(s2) * s2;
  if (den < 1e-6L) den = 1e-6L;
  const Extended d = static_cast<Extended>(m1) - m2;
  return static_cast<double>(d * d / den);
}

// --- Chi-square ------------------------------------------------------------------

double chi2DistriIntegral(double x, int df) {
  if (df < 1) return 0;
  return static_cast<double>(Chi2IntegralX(x, df));
}

double Chi2DistriDensity(double x, int df) {
  if (df < 1 || !(x >= 0) || std::isinf(x)) return 0;
  if (x == 0) return df == 2 ? 0.5 : 0;
  const Extended xe = x, h = static_cast<Extended>(df) / 2;
  return static_cast<double>(
      std::exp((h - 1) * std::log(xe) - xe / 2 - h * std::log(2.0L) - LnGammaX(h)));
}

double chi2DistriQuantile(double p, int df) {
  if (df < 1 || !IsProbability(p)) return 0;
  // Wilson-Hilferty starting point.
  const Extended h = 2.0L / (9.0L * df);
  const Extended c = 1 - h + static_cast<Extended>(nDistriQuantile(p)) * std::sqrt(h);
  const Extended start = df * c * c * c;
  return SolvePositive([&](Extended x) { return Chi2IntegralX(x, df) < p; }, start);
}

// --- F ---------------------------------------------------------------------------

double FDistriDensity(double x, int df1, int df2) {
  if (df1 < 1 || df2 < 1 || !(x >= 0) || std::isinf(x)) return 0;
  if (x == 0) return df1 == 2 ? 1 : 0;
  const Extended xe = x, d1 = df1, d2 = df2;
  const Extended lnB = LnGammaX(d1 / 2) + LnGammaX(d2 / 2) - LnGammaX((d1 + d2) / 2);
  const Extended s = 0.5L * d1 * std::log(d1) + 0.5L * d2 * std::log(d2) +
                     (d1 / 2 - 1) * std::log(xe) - (d1 + d2) / 2 * std::log(d2 + d1 * xe) - lnB;
  return static_cast<double>(std::exp(s));
}

double FDistriIntegral(double x, int df1, int df2) {
  if (df1 < 1 || df2 < 1) return 0;
  return static_cast<double>(FIntegralX(x, df1, df2));
}

double FDistriQuantile(double p, int df1, int df2) {
  if (df1 < 1 || df2 < 1 || !IsProbability(p)) return 0;
  // The upper half is solved on the upper tail probability 1 - p (exact in
  // Extended), which keeps its relative precision where F(x) rounds to 1.
  if (p > 0.5) {
    const Extended q = 1 - static_cast<Extended>(p);
    return SolvePositive([&](Extended x) { return FUpperTailX(x, df1, df2) > q; }, 1);
  }
  return SolvePositive([&](Extended x) { return FIntegralX(x, df1, df2) < p; }, 1);
}

// --- Student t -------------------------------------------------------------------

double tDistriIntegral(double t, int df) {
  if (df < 1 || std::isnan(t)) return 0;
  if (t == 0) return 0.5;
  const Extended tail = TUpperTailX(std::fabs(static_cast<Extended>(t)), df);
  return static_cast<double>(t > 0 ? 1 - tail : tail);
}

double tDistriDensity(double t, int df) {
  if (df < 1 || !std::isfinite(t)) return 0;
  const Extended te = t, d = df;
  const Extended s = LnGammaX((d + 1) / 2) - LnGammaX(d / 2) - 0.5L * std::log(d * kPi) -
                     (d + 1) / 2 * std::log(1 + te * te / d);
  return static_cast<double>(std::exp(s));
}

double tDistriQuantile(double p, int df) {
  if (df < 1 || !IsProbability(p)) return 0;
  if (p == 0.5) return 0;
  const Extended q = p < 0.5 ? static_cast<Extended>(p) : 1 - static_cast<Extended>(p);
  const double t = SolvePositive([&](Extended x) { return TUpperTailX(x, df) > q; }, 1);
  return p < 0.5 ? -t : t;
}

// --- Mann-Whitney U --------------------------------------------------------------

double UDistriDensity(int nA, int nB, int u) {
  if (nA < 1 || nB < 1) return 0;
  const int64_t max = static_cast<int64_t>(nA) * nB;
  if (u < 0 || u > max) return 0;
  return static_cast<double>(UDens(MakeUDist(nA, nB), u));
}

double UDistriIntegral(int nA, int nB, int u) {
  if (nA < 1 || nB < 1) return 0;
  const int64_t max = static_cast<int64_t>(nA) * nB;
  if (u < 0) return 0;
  if (u >= max) return 1;
  return static_cast<double>(UCum(MakeUDist(nA, nB), u));
}

int UDistriQuantile(int nA, int nB, double alpha) {
  if (nA < 1 || nB < 1 || !IsProbability(alpha)) return -1;
  const TUDist d = MakeUDist(nA, nB);
  // Invariant: P(U <= lo) <= alpha < P(U <= hi).
  int64_t lo = -1, hi = d.Max;
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (UCum(d, mid) <= alpha)
      lo = mid;
    else
      hi = mid;
  }
  return lo > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : static_cast<int>(lo);
}

// --- Shapiro-Wilk W --------------------------------------------------------------

double ShapiroWilkIntegral(double w, int n, int n1) {
  if (std::isnan(w) || n < 3 || n > 5000 || n1 > n || n1 < 3) return -1;
  const int ncens = n - n1;
  const Extended an = n;
  const Extended delta = static_cast<Extended>(ncens) / an;
  if (ncens > 0 && (n < 20 || delta > 0.8L)) return -1;
  if (w >= 1) return 1;
  if (w <= 0) return 0;
  const Extended we = w;

  if (n == 3) {
    // Exact: P(W <= w) = 6/pi * (asin(sqrt(w)) - asin(sqrt(3/4))), W >= 3/4.
    const Extended pw = 6 / kPi * (std::asin(std::sqrt(we)) - std::asin(std::sqrt(0.75L)));
    return static_cast<double>(pw < 0 ? 0 : (pw > 1 ? 1 : pw));
  }

  // Royston: a transformation of 1 - W is close to normal with mean m and sd s.
  static constexpr Extended g[2] = {-2.273L, 0.459L};
  static constexpr Extended c3[4] = {0.5440L, -0.39978L, 0.025054L, -6.714e-4L};
  static constexpr Extended c4[4] = {1.3822L, -0.77857L, 0.062767L, -0.0020322L};
  static constexpr Extended c5[4] = {-1.5861L, -0.31082L, -0.083751L, 0.0038915L};
  static constexpr Extended c6[3] = {-0.4803L, -0.082676L, 0.0030302L};
  Extended y = std::log(1 - we);
  const Extended xx = std::log(an);
  Extended m, s;
  if (n <= 11) {
    const Extended gamma = Poly(g, 2, an);
    if (y >= gamma) return 0;  // beyond the range of the transformation: W is far too small
    y = -std::log(gamma - y);
    m = Poly(c3, 4, an);
    s = std::exp(Poly(c4, 4, an));
  } else {
    m = Poly(c5, 4, xx);
    s = std::exp(Poly(c6, 3, xx));
  }
  if (ncens > 0) {
    // Royston's adjustment for censoring by the proportion delta: the normal deviates
    // of the 90, 95 and 99 % points move, and a regression on them gives the mean and
    // sd of the normal equivalent deviate of W.
    static constexpr Extended c7[2] = {0.164L, 0.533L};
    static constexpr Extended c8[2] = {0.1736L, 0.315L};
    static constexpr Extended c9[2] = {0.256L, -0.00635L};
    constexpr Extended z90 = 1.2816L, z95 = 1.6449L, z99 = 2.3263L;
    constexpr Extended zm = 1.7509L, zss = 0.56268L;
    constexpr Extended bf1 = 0.8L, xx90 = 0.556L, xx95 = 0.622L;
    const Extended ld = -std::log(delta);
    const Extended bf = 1 + xx * bf1;
    const Extended z90f = z90 + bf * std::pow(Poly(c7, 2, std::pow(xx90, xx)), ld);
    const Extended z95f = z95 + bf * std::pow(Poly(c8, 2, std::pow(xx95, xx)), ld);
    const Extended z99f = z99 + bf * std::pow(Poly(c9, 2, xx), ld);
    const Extended zfm = (z90f + z95f + z99f) / 3;
    const Extended zsd = (z90 * (z90f - zfm) + z95 * (z95f - zfm) + z99 * (z99f - zfm)) / zss;
    const Extended zbar = zfm - zsd * zm;
    m += zbar * s;
    s *= zsd;
  }
  // Upper tail of the normal deviate: small W (large y) means a small p-value.
  return static_cast<double>(NormalIntegralX(-(y - m) / s));
}

}  // namespace dari
