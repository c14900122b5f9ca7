#include "acquisition/fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "acquisition/frame_record.h"
#include "platform/int_convert.h"

// The butterfly passes are built twice on x86-64: for any processor, and for one with AVX2 and
// FMA (x86-64-v3); the loader picks the one the machine can run. Not under ThreadSanitizer,
// whose instrumented pickers would run before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define FFT_HOT __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define FFT_HOT
#endif

double Phase_Diff_1 = 0, Phase_Diff_2 = 0;
uint8_t Phase_Diff_1_Ok = 0, Phase_Diff_2_Ok = 0;

namespace {

constexpr double Pi = std::numbers::pi;

// The transform runs on split real and imaginary arrays. The first pass gathers the input in
// bit-reversed order and does the first two butterfly stages; then two stages at a time
// (radix 4), first within blocks of 1024 values while a block sits in the first-level cache,
// then over the whole array; an odd length ends with one radix-2 stage, which also interleaves
// the result back into the caller's array.
//
// In the split arrays every run of 1024 values is followed by one spare cache line, so that
// rows a wide butterfly reads together (1024 values or more apart, a multiple of the cache's
// set stride) fall into different cache sets instead of evicting each other.
constexpr int Run = 1024;
constexpr int Run_Pad = 8;
constexpr size_t Padded(size_t i) { return i + (i / Run) * Run_Pad; }
constexpr size_t Split_Length = Padded(FFT_Max_Points);
constexpr size_t Im_Skew = 24;  // the imaginary array starts 3 cache lines off the real one

struct Fft_Tables {
  std::array<Complex, 16> FFT_Twiddles;        // entry k = exp(-i pi / 2^k)
  std::array<uint8_t, 256> Bit_Reverse_Table;  // b with its 8 bits reversed
  // Twiddles of the radix-4 stages with quarter span h = 2^s (s = 0..14): t_j = exp(-i pi j / 2h)
  // and its square and cube, for j < h, at entry h + j of six sections (real and imaginary
  // parts of t, t^2, t^3), each section one cache line further off the set stride.
  static constexpr int Max_Quarter = FFT_Max_Points / 4;
  static constexpr size_t Section = 2 * Max_Quarter + 8;
  std::vector<double> storage;
  const double *T1_Re, *T1_Im, *T2_Re, *T2_Im, *T3_Re, *T3_Im;

  Fft_Tables() : storage(6 * Section + 8) {
    for (int k = 0; k < 16; ++k) {
      const double a = -Pi / static_cast<double>(1 << k);
      FFT_Twiddles[k] = {std::cos(a), std::sin(a)};
    }
    FFT_Twiddles[0] = {-1, 0};
    FFT_Twiddles[1] = {0, -1};
    for (int b = 0; b < 256; ++b) {
      int r = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) r |= 0x80 >> bit;
      Bit_Reverse_Table[b] = static_cast<uint8_t>(r);
    }
    double* base = Align(storage.data());
    double* sec[6];
    for (int k = 0; k < 6; ++k) sec[k] = base + k * Section;
    T1_Re = sec[0], T1_Im = sec[1], T2_Re = sec[2], T2_Im = sec[3], T3_Re = sec[4], T3_Im = sec[5];
    // Powers by multiplication: t_j is the product of the stage roots of j's set bits, so no
    // power carries more than 15 rounding steps.
    for (int h = 1; h <= Max_Quarter; h *= 2) {
      const int s = std::countr_zero(static_cast<unsigned>(h));
      for (int j = 0; j < h; ++j) {
        Complex t{1, 0};
        for (int bit = 0; bit < s; ++bit)
          if (j & (1 << bit)) t = t * FFT_Twiddles[s + 1 - bit];
        const Complex t2 = t * t, t3 = t2 * t;
        const Complex parts[3] = {t, t2, t3};
        for (int k = 0; k < 3; ++k) {
          sec[2 * k][h + j] = parts[k].re;
          sec[2 * k + 1][h + j] = parts[k].im;
        }
      }
    }
  }

  // The first 64-byte boundary at or after p (p points into a vector with 8 spare doubles).
  static double* Align(double* p) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    return p + ((64 - a % 64) % 64) / sizeof(double);
  }

  int Reverse(int i, int L) const {
    const int r = (Bit_Reverse_Table[i & 255] << 8) + Bit_Reverse_Table[(i >> 8) & 255];
    return r >> (16 - L);
  }
  int Reverse4(int i) const { return Bit_Reverse_Table[i] >> 4; }
};

const Fft_Tables& Tables() {
  static const Fft_Tables tables;
  return tables;
}

// The split arrays of one thread's transforms, made once per thread at the longest length.
struct Split_Scratch {
  std::vector<double> storage;
  double* re = nullptr;
  double* im = nullptr;
};
thread_local Split_Scratch Scratch;

// Stages 1 and 2 (twiddles 1 and -i) of four values in bit-reversed order, into re/im at i.
inline __attribute__((always_inline)) void First_Radix4(Complex a, Complex b, Complex c,
                                                        Complex d, double* __restrict re,
                                                        double* __restrict im, size_t i) {
  const double apr = a.re + b.re, api = a.im + b.im, amr = a.re - b.re, ami = a.im - b.im;
  const double cpr = c.re + d.re, cpi = c.im + d.im, cmr = c.re - d.re, cmi = c.im - d.im;
  re[i] = apr + cpr, im[i] = api + cpi;
  re[i + 2] = apr - cpr, im[i + 2] = api - cpi;
  re[i + 1] = amr + cmi, im[i + 1] = ami - cmr;  // (a - b) - i (c - d)
  re[i + 3] = amr - cmi, im[i + 3] = ami + cmr;  // (a - b) + i (c - d)
}

// Gathers x in bit-reversed order into re/im and runs stages 1 and 2. From 2^8 points on, the
// index splits into top, middle and low 4-bit parts (a, b, c), and rev(a b c) = rev(c) rev(b)
// rev(a): for one middle part the 256 values come from 16 runs of 16 neighbours, which are
// copied into a small tile first, and go to 16 runs of 16 neighbours.
FFT_HOT void Gather_Radix4(int L, const Complex* __restrict x, double* __restrict re,
                           double* __restrict im, const Fft_Tables& T) {
  const int M = 1 << L;
  if (L < 8) {
    const int half = M / 2, quarter = M / 4;
    for (int i = 0; i < M; i += 4) {
      const int r = T.Reverse(i, L);
      First_Radix4(x[r], x[r + half], x[r + quarter], x[r + half + quarter], re, im, i);
    }
    return;
  }
  const int mid_bits = L - 8, high_shift = L - 4;
  Complex tile[16][16];
  for (int b = 0; b < (1 << mid_bits); ++b) {
    const int in_mid = (mid_bits > 0 ? T.Reverse(b, mid_bits) : 0) << 4;
    for (int c = 0; c < 16; ++c) std::copy_n(x + (c << high_shift) + in_mid, 16, tile[c]);
    for (int a = 0; a < 16; ++a) {
      const int col = T.Reverse4(a);
      const size_t out = Padded((static_cast<size_t>(a) << high_shift) + (b << 4));
      for (int c = 0; c < 16; c += 4)
        First_Radix4(tile[T.Reverse4(c)][col], tile[T.Reverse4(c + 1)][col],
                     tile[T.Reverse4(c + 2)][col], tile[T.Reverse4(c + 3)][col], re, im, out + c);
    }
  }
}

// Four doubles handled as one value; loads and stores need only the alignment of a double. The
// helpers below are always inlined, so how such a value would be passed between functions built
// for different processors never matters.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double V4 __attribute__((vector_size(32), aligned(8), may_alias));
inline __attribute__((always_inline)) V4 Load(const double* p) { return *reinterpret_cast<const V4*>(p); }
inline __attribute__((always_inline)) void Store(double* p, V4 v) { *reinterpret_cast<V4*>(p) = v; }

// Two radix-2 stages at once over n (a multiple of 4) groups of four values, one from each row:
// with t = t_j, X0 = (a + t^2 b) + (t c + t^3 d), X2 = (a + t^2 b) - (t c + t^3 d),
// X1 = (a - t^2 b) - i (t c - t^3 d), X3 = (a - t^2 b) + i (t c - t^3 d).
inline __attribute__((always_inline)) void Radix4_Run(int n, double* r0, double* r1, double* r2,
                                                      double* r3, double* i0, double* i1,
                                                      double* i2, double* i3, const double* t1r,
                                                      const double* t1i, const double* t2r,
                                                      const double* t2i, const double* t3r,
                                                      const double* t3i) {
  for (int j = 0; j < n; j += 4) {
    const V4 ar = Load(r0 + j), ai = Load(i0 + j);
    const V4 b_r = Load(r1 + j), b_i = Load(i1 + j), c_r = Load(r2 + j), c_i = Load(i2 + j);
    const V4 d_r = Load(r3 + j), d_i = Load(i3 + j);
    const V4 w2r = Load(t2r + j), w2i = Load(t2i + j), w1r = Load(t1r + j), w1i = Load(t1i + j);
    const V4 w3r = Load(t3r + j), w3i = Load(t3i + j);
    const V4 br = b_r * w2r - b_i * w2i, bi = b_r * w2i + b_i * w2r;
    const V4 cr = c_r * w1r - c_i * w1i, ci = c_r * w1i + c_i * w1r;
    const V4 dr = d_r * w3r - d_i * w3i, di = d_r * w3i + d_i * w3r;
    const V4 apr = ar + br, api = ai + bi, amr = ar - br, ami = ai - bi;
    const V4 cpr = cr + dr, cpi = ci + di, cmr = cr - dr, cmi = ci - di;
    Store(r0 + j, apr + cpr), Store(i0 + j, api + cpi);
    Store(r2 + j, apr - cpr), Store(i2 + j, api - cpi);
    Store(r1 + j, amr + cmi), Store(i1 + j, ami - cmr);
    Store(r3 + j, amr - cmi), Store(i3 + j, ami + cmr);
  }
}

// The radix-4 stages with quarter span h over rows that start at the given offsets.
inline __attribute__((always_inline)) void Radix4_Rows(int n, double* re, double* im,
                                                       const size_t row[4], int h, int j0,
                                                       const Fft_Tables& T) {
  const int e = h + j0;
  Radix4_Run(n, re + row[0], re + row[1], re + row[2], re + row[3], im + row[0], im + row[1],
             im + row[2], im + row[3], T.T1_Re + e, T.T1_Im + e, T.T2_Re + e, T.T2_Im + e,
             T.T3_Re + e, T.T3_Im + e);
}

// The stages with quarter spans 4, 16, .. within one block of `block` (at most 1024) values;
// returns the first quarter span left to do. Quarter span 4 is written out so that its short
// rows still fill whole vectors.
FFT_HOT int Block_Passes(int block, double* re, double* im, const Fft_Tables& T) {
  int h = 4;
  if (4 * h <= block) {
    for (int k = 0; k < block; k += 16) {
      const size_t row[4] = {size_t(k), size_t(k + 4), size_t(k + 8), size_t(k + 12)};
      Radix4_Rows(4, re, im, row, 4, 0, T);
    }
    h = 16;
  }
  for (; 4 * h <= block; h *= 4)
    for (int k = 0; k < block; k += 4 * h) {
      const size_t row[4] = {size_t(k), size_t(k + h), size_t(k + 2 * h), size_t(k + 3 * h)};
      Radix4_Rows(h, re, im, row, h, 0, T);
    }
  return h;
}

// A radix-4 pass with quarter span h >= 1024 over the whole padded array, run by run.
FFT_HOT void Wide_Pass(int M, int h, double* re, double* im, const Fft_Tables& T) {
  for (int k = 0; k < M; k += 4 * h)
    for (int j0 = 0; j0 < h; j0 += Run) {
      const size_t row[4] = {Padded(k + j0), Padded(k + j0 + h), Padded(k + j0 + 2 * h),
                             Padded(k + j0 + 3 * h)};
      Radix4_Rows(Run, re, im, row, h, j0, T);
    }
}

// The last stage of an odd length (half span M/2, twiddles t^2 of quarter span M/2), written
// interleaved into x.
FFT_HOT void Radix2_Last_Pass(int M, const double* __restrict re, const double* __restrict im,
                              Complex* __restrict x, const Fft_Tables& T) {
  const int h = M / 2, run = std::min(h, Run);
  for (int j0 = 0; j0 < h; j0 += run) {
    const double* __restrict ar = re + Padded(j0);
    const double* __restrict ai = im + Padded(j0);
    const double* __restrict br = re + Padded(j0 + h);
    const double* __restrict bi = im + Padded(j0 + h);
    const double* __restrict wr = T.T2_Re + h + j0;
    const double* __restrict wi = T.T2_Im + h + j0;
    Complex* __restrict lo = x + j0;
    Complex* __restrict hi = x + j0 + h;
#pragma GCC ivdep
    for (int j = 0; j < run; ++j) {
      const double tr = br[j] * wr[j] - bi[j] * wi[j];
      const double ti = br[j] * wi[j] + bi[j] * wr[j];
      lo[j] = {ar[j] + tr, ai[j] + ti};
      hi[j] = {ar[j] - tr, ai[j] - ti};
    }
  }
}

FFT_HOT void Interleave(int M, const double* __restrict re, const double* __restrict im,
                        Complex* __restrict x) {
  const int run = std::min(M, Run);
  for (int j0 = 0; j0 < M; j0 += run) {
    const double* __restrict r = re + Padded(j0);
    const double* __restrict i = im + Padded(j0);
    Complex* __restrict out = x + j0;
#pragma GCC ivdep
    for (int j = 0; j < run; ++j) out[j] = {r[j], i[j]};
  }
}

// Non-negative remainder.
int64_t Pos_Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

struct Window_Def {
  double a0, a1, a2, a3, a4;  // w = a0 - a1 c + a2 c2 - a3 c3 + a4 c4
  double power_factor;
};
// Indexed by FFT_Window; the triangular window has no cosine terms.
constexpr std::array<Window_Def, FFT_Window_Count> Windows = {{
    {1, 0, 0, 0, 0, 1.0},
    {0.5, 0.5, 0, 0, 0, 0.6666666666666666},
    {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368, 0.26525198938992045},
    {0.54, 0.46, 0, 0, 0, 0.7299270072992701},
    {0.42, 0.5, 0.08, 0, 0, 0.5780346820809249},
    {0.35875, 0.48829, 0.14128, 0.01168, 0, 0.49751243781094534},
    {0.355768, 0.487396, 0.144232, 0.012604, 0, 0.49504950495049505},
    {0.3635819, 0.4891775, 0.1365995, 0.0106411, 0, 0.5050505050505051},
    {0, 0, 0, 0, 0, 0.7518796992481203},
}};

int Known_Window(int window) {
  return window >= 0 && window < FFT_Window_Count ? window : FFT_Win_Rectangular;
}

double Cosine_Window(const Window_Def& w, double c) {
  const double c2 = 2 * c * c - 1, c3 = 2 * c * c2 - c, c4 = 2 * c * c3 - c2;
  return w.a0 - w.a1 * c + w.a2 * c2 - w.a3 * c3 + w.a4 * c4;
}

double Triangular_Window(int i, int k) {
  return 1 - std::fabs(i - k * 0.5) * 2 / k;
}

// Adds n samples to sums[0] (even index) and sums[1] (odd), the first sample's index having
// the parity `parity`.
FFT_HOT void Sum_By_Parity(const int32_t* __restrict x, int n, int parity, int64_t sums[2]) {
  int64_t a = 0, b = 0;  // samples 0, 2, 4, .. and 1, 3, 5, ..
  int k = 0;
  for (; k + 1 < n; k += 2) a += x[k], b += x[k + 1];
  if (k < n) a += x[k];
  sums[parity] += a;
  sums[parity ^ 1] += b;
}

// out[k] = (x[k] - mean of its index parity) * w[k] * scale + 0i for k < n.
FFT_HOT void Weigh_Run(const int32_t* __restrict x, int n, int parity, const double means[2],
                       const double* __restrict w, double scale, Complex* __restrict out) {
  const double m0 = means[parity], m1 = means[parity ^ 1];
  int k = 0;
  for (; k + 1 < n; k += 2) {
    out[k] = {(x[k] - m0) * w[k] * scale, 0};
    out[k + 1] = {(x[k + 1] - m1) * w[k + 1] * scale, 0};
  }
  if (k < n) out[k] = {(x[k] - m0) * w[k] * scale, 0};
}

// How a new power spectrum enters the running sums.
enum class Fold { Replace, Add, Add_Drop_Oldest };

// The power of each bin, |x[b]|^2 * norm, into slot (the ring's newest spectrum) and into sums.
// The oldest spectrum may lie in the slot itself (depth 64): each bin reads it before it is
// overwritten.
FFT_HOT void Fold_Power(const Complex* __restrict x, int n, double norm, double* slot,
                        double* __restrict sums, const double* oldest, Fold fold) {
  switch (fold) {
    case Fold::Replace:
#pragma GCC ivdep
      for (int b = 0; b < n; ++b)
        sums[b] = slot[b] = (x[b].re * x[b].re + x[b].im * x[b].im) * norm;
      break;
    case Fold::Add:
#pragma GCC ivdep
      for (int b = 0; b < n; ++b) {
        const double p = (x[b].re * x[b].re + x[b].im * x[b].im) * norm;
        sums[b] += p;
        slot[b] = p;
      }
      break;
    case Fold::Add_Drop_Oldest:
#pragma GCC ivdep
      for (int b = 0; b < n; ++b) {
        const double p = (x[b].re * x[b].re + x[b].im * x[b].im) * norm;
        sums[b] = sums[b] + p - oldest[b];
        slot[b] = p;
      }
      break;
  }
}

// The first index of the strictly largest of x[0..n) above 0; 0 when none is.
FFT_HOT int First_Peak(const double* x, int n) {
  V4 best4 = {0, 0, 0, 0};
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const V4 v = Load(x + k);
    best4 = v > best4 ? v : best4;
  }
  double best = 0;
  for (int lane = 0; lane < 4; ++lane)
    if (best4[lane] > best) best = best4[lane];
  for (; k < n; ++k)
    if (x[k] > best) best = x[k];
  if (!(best > 0)) return 0;
  for (k = 0; k < n; ++k)
    if (x[k] == best) break;
  return k;
}

// Weights of samples base .. base + n - 1 into w; returns their sum.
double Triangular_Block(int base, int n, int k, double* __restrict w) {
  double sum = 0;
  for (int t = 0; t < n; ++t) sum += w[t] = Triangular_Window(base + t, k);
  return sum;
}

// cos(2 pi i / K) for i = 0, 1, .. block by block, with no trigonometry per sample: within a
// block the phasor is the block's anchor times a table of the first 256 powers, and the anchor
// moves on by the 256th power; each value carries only a few hundred rounding steps.
class Window_Phasor {
 public:
  static constexpr int Block = 256;
  explicit Window_Phasor(int k) {
    const double theta = 2 * Pi / k;
    const Complex one{std::cos(theta), std::sin(theta)};
    step_re_[0] = 1, step_im_[0] = 0;
    for (int b = 1; b < Block; ++b) {
      const Complex p = Complex{step_re_[b - 1], step_im_[b - 1]} * one;
      step_re_[b] = p.re, step_im_[b] = p.im;
    }
    block_step_ = {std::cos(theta * Block), std::sin(theta * Block)};
  }
  // Weights of the next n (at most Block) samples into w; returns their sum.
  double Cosine_Block(const Window_Def& wdef, int n, double* __restrict w) {
    const double ar = anchor_.re, ai = anchor_.im;
    const double* __restrict sr = step_re_;
    const double* __restrict si = step_im_;
    double sum = 0;
    for (int t = 0; t < n; ++t) sum += w[t] = Cosine_Window(wdef, ar * sr[t] - ai * si[t]);
    anchor_ = anchor_ * block_step_;
    return sum;
  }

 private:
  double step_re_[Block], step_im_[Block];
  Complex block_step_, anchor_{1, 0};
};

}  // namespace

void Init_FFT_Twiddles() { Tables(); }

void FFT_Radix2(int L, std::span<Complex> x) {
  if (L < 0 || L > FFT_Max_Log2) return;
  const int M = 1 << L;
  if (x.size() < static_cast<size_t>(M) || L == 0) return;
  if (L == 1) {
    const Complex a = x[0], b = x[1];
    x[0] = a + b, x[1] = a - b;
    return;
  }
  const Fft_Tables& T = Tables();
  if (!Scratch.re) {
    Scratch.storage.assign(2 * Split_Length + Im_Skew + 8, 0.0);
    Scratch.re = Fft_Tables::Align(Scratch.storage.data());
    Scratch.im = Scratch.re + Split_Length + Im_Skew;
  }
  double* re = Scratch.re;
  double* im = Scratch.im;
  Gather_Radix4(L, x.data(), re, im, T);
  const int block = std::min(M, Run);
  int h = 4;
  for (int start = 0; start < M; start += block)
    h = Block_Passes(block, re + Padded(start), im + Padded(start), T);
  for (; 4 * h <= M; h *= 4) Wide_Pass(M, h, re, im, T);
  if (2 * h == M)
    Radix2_Last_Pass(M, re, im, x.data(), T);
  else
    Interleave(M, re, im, x.data());
}

FFT_Average::FFT_Average(int max_log2) {
  const int L = std::clamp(max_log2, 1, FFT_Max_Log2);
  const size_t bins = size_t{1} << (L - 1);
  Sum.assign(bins, 0.0);
  Ring.assign(bins * FFT_Ring_Depth, 0.0);
}

double FFT_Window_Weight(int window, int i, int k) {
  if (k < 1) return 0;
  const int w = Known_Window(window);
  if (w == FFT_Win_Triangular) return Triangular_Window(i, k);
  return Cosine_Window(Windows[w], std::cos(2 * Pi * i / k));
}

double FFT_Window_Power_Factor(int window) { return Windows[Known_Window(window)].power_factor; }

FFT_Peak FFT_Power_Spectrum(int L, int window, double scale, std::span<const int32_t> samples,
                            int count, int start, bool keep, int depth,
                            std::span<double> power_sums, int32_t& counter,
                            std::span<double> ring, int32_t& ring_index,
                            std::span<Complex> work, bool peak_from_current) {
  FFT_Peak out;
  if (L < 1 || L > FFT_Max_Log2 || !std::isfinite(scale)) return out;
  const int M = 1 << L, bins = M / 2;
  if (work.size() < static_cast<size_t>(M) || power_sums.size() < static_cast<size_t>(bins) ||
      ring.size() < static_cast<size_t>(bins) * FFT_Ring_Depth)
    return out;
  count = static_cast<int>(std::clamp<int64_t>(count, 0, std::min<int64_t>(samples.size(), INT32_MAX)));
  const int K = std::min(M, count);
  if (K == 0) return out;

  // The K samples used: the plain array from 0, or the K before the ring position; sample i
  // of them lies at first + i, less count once that passes the end.
  const int first = start < 0 ? 0 : static_cast<int>(Pos_Mod(int64_t{start} - K, count));
  auto source = [first, count](int i) { return i < count - first ? first + i : i - (count - first); };

  // The two converter cores of a channel (odd and even sample index) each lose their own mean.
  const int n = K % 2 == 1 ? K - 1 : K;
  int64_t sums_by_parity[2] = {0, 0};
  for (int i = 0; i < n;) {
    const int j = source(i), run = std::min(n - i, count - j);
    Sum_By_Parity(samples.data() + j, run, j & 1, sums_by_parity);
    i += run;
  }
  const int64_t even = sums_by_parity[0], odd = sums_by_parity[1];
  double means[2];  // even, odd index
  if (n > 0) {
    const double mean = static_cast<double>(odd + even) / n;
    const double half = static_cast<double>(odd - even) / n;
    means[0] = mean - half, means[1] = mean + half;
  } else {
    means[0] = means[1] = samples[first];  // a single sample is all offset
  }

  // Windowed record, rotated by half the transform length (sample i at bins + i, wrapped),
  // padded to M with zeros; the window's weights come block by block.
  const double s = scale * 8 * 1.52587890625e-11;  // volts per code: 8 divisions, 65536 codes, uV
  const int mask = M - 1;
  for (int i = K; i < M; ++i) work[(bins + i) & mask] = Complex{};
  const int w_index = Known_Window(window);
  const Window_Def& wdef = Windows[w_index];
  Window_Phasor phasor(K);
  double weights[Window_Phasor::Block];
  double W = 0;
  for (int base = 0; base < K; base += Window_Phasor::Block) {
    const int block = std::min(K - base, Window_Phasor::Block);
    W += w_index == FFT_Win_Triangular ? Triangular_Block(base, block, K, weights)
                                       : phasor.Cosine_Block(wdef, block, weights);
    for (int t = 0; t < block;) {
      const int i = base + t, j = source(i), to = (bins + i) & mask;
      const int run = std::min({block - t, count - j, M - to});
      Weigh_Run(samples.data() + j, run, j & 1, means, weights + t, s, work.data() + to);
      t += run;
    }
  }

  FFT_Radix2(L, work);

  // Averaging. A damaged state (negative count, ring slot out of range) restarts or wraps.
  if (depth < 1) depth = 1;
  const bool bounded = depth < FFT_Unbounded_Depth;
  if (counter < 0 || (bounded && counter > depth)) keep = false;
  const bool fresh = !keep || depth == 1;
  if (fresh) counter = 0, ring_index = 0;
  ring_index = static_cast<int32_t>(Pos_Mod(ring_index, FFT_Ring_Depth));
  double* const slot = ring.data() + static_cast<size_t>(ring_index) * bins;
  const double* const oldest =
      ring.data() + static_cast<size_t>(Pos_Mod(ring_index - depth, FFT_Ring_Depth)) * bins;
  const Fold fold = fresh ? Fold::Replace : bounded && counter == depth ? Fold::Add_Drop_Oldest : Fold::Add;
  Fold_Power(work.data(), bins, 2 / (W * W), slot, power_sums.data(), oldest, fold);
  const int peak = First_Peak(peak_from_current ? slot : power_sums.data(), bins);
  ring_index = (ring_index + 1) % FFT_Ring_Depth;
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
  if (bounded && counter > depth) counter = depth;

  const Complex at_peak = work[peak];
  if (at_peak.re == 0 && at_peak.im == 0) return out;
  out.Phase = std::atan2(at_peak.im, at_peak.re) * 180 / Pi;

  // Centroid over the bins a window's main lobe can cover: 4 bins of the record's own length
  // on each side, fewer at the ends of the spectrum.
  const double r = static_cast<double>(K) / M;
  const int64_t H = int64_t{4} * M / K;
  double S = power_sums[peak] / counter, Q = 0;
  for (int64_t d = 1; d < H && peak - d >= 0 && peak + d < bins; ++d) {
    const double a = power_sums[peak - d] / counter, b = power_sums[peak + d] / counter;
    S += a + b;
    Q += static_cast<double>(d) * (b - a);
  }
  if (!(S > 0)) return out;
  out.Frequency = (peak + Q / S) / M;
  out.Level = 10 * std::log10(S * r * wdef.power_factor);
  if (out.Level > -160) out.Valid = 1;
  return out;
}

namespace {
// dBm references 1 mW into the load: 10 log10(1000 / R).
double Scale_Offset_dB(int vertical_scale) {
  static constexpr std::array<double, 4> offsets = {0, 13.010299956639813, 11.249387366082999,
                                                     2.2184874961635637};
  return vertical_scale >= 0 && vertical_scale < 4 ? offsets[vertical_scale] : 0;
}
}  // namespace

double Spectrum_Level(double power, int vertical_scale) {
  if (!(power >= 1e-25)) return -std::numeric_limits<double>::infinity();
  return 10 * std::log10(power) + Scale_Offset_dB(vertical_scale);
}

int32_t Spectrum_To_Screen(std::span<const double> spectrum, int count, double divisor,
                           double scale, int vertical_scale, bool db15, std::span<int32_t> codes) {
  const size_t n = std::min({static_cast<size_t>(std::max(count, 0)), spectrum.size(), codes.size()});
  std::fill_n(codes.begin(), n, No_Sample);
  const double o = Scale_Offset_dB(vertical_scale);
  // The RMS level of a sine filling the 8 divisions.
  const double g = 20 * std::log10(4 * scale * 1e-6 * 0.7071067811865475) + o;
  int32_t top = -120;
  while (top < 120 && g - 0.5 >= top) top += 5;
  if (!(divisor > 0)) divisor = 1;
  const double bottom = db15 ? top - 120 : top - 80;
  const double codes_per_db = db15 ? 546.1333333333333 : 819.2;
  for (size_t i = 0; i < n; ++i) {
    const double p = spectrum[i] / divisor;
    double v = 0;
    if (p >= 1e-25) v = (10 * std::log10(p) - bottom + o) * codes_per_db;
    // Below the bottom edge is 0; an infinite power stays at the top of the code range.
    if (!(v > 0))
      codes[i] = 0;
    else if (v >= No_Sample - 1)
      codes[i] = No_Sample - 1;
    else
      codes[i] = static_cast<int32_t>(Round_To_Int(v));
  }
  return top;
}

void FFT_Phase_Difference(std::span<const Complex> a, std::span<const Complex> b, int points) {
  Phase_Diff_1_Ok = Phase_Diff_2_Ok = 0;
  const int64_t bins =
      std::min({static_cast<int64_t>(points / 2), static_cast<int64_t>(a.size()),
                static_cast<int64_t>(b.size())});
  if (bins <= 0) return;
  auto peak_of = [bins](std::span<const Complex> x) {
    int64_t peak = 0;
    double best = 0;
    for (int64_t i = 0; i < bins; ++i) {
      const double p = x[i].re * x[i].re + x[i].im * x[i].im;
      if (p > best) best = p, peak = i;
    }
    return peak;
  };
  auto non_zero = [](Complex c) { return c.re != 0 || c.im != 0; };
  auto fold = [](double deg) { return deg < -180 ? deg + 360 : deg > 180 ? deg - 360 : deg; };
  const int64_t pa = peak_of(a), pb = peak_of(b);
  if (non_zero(a[pa]) && non_zero(b[pa])) {
    Phase_Diff_1 = fold((a[pa].Arg() - b[pa].Arg()) * 180 / Pi);
    Phase_Diff_1_Ok = 1;
  }
  if (non_zero(a[pb]) && non_zero(b[pb])) {
    Phase_Diff_2 = fold((b[pb].Arg() - a[pb].Arg()) * 180 / Pi);
    Phase_Diff_2_Ok = 1;
  }
}
