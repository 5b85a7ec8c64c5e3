// Digital filters: windowed-sinc kernels (low-pass, high-pass, band-pass,
// band-stop), their application to a stretch of a vector, and recursive
// Chebyshev / Butterworth low- and high-pass filters designed as cascades of
// two-pole stages and applied forward and backward (zero phase).
// Frequencies are fractions of the sampling frequency, 0..0.5.
#pragma once

#include <vector>

#include "dari/matrix/matrix.h"
#include "dari/vector/vector.h"

namespace dari {

// Windowed-sinc kernels of NumPoints points centred on 0-based position
// NumPoints div 2 (1-based NumPoints div 2 + 1). WindowType 1 multiplies point
// i = 1..M by the Hamming window 0.54 - 0.46 cos(2 pi i / (M + 1)), 2 by the
// Blackman window 0.42 - 0.5 cos(2 pi i / (M + 1)) + 0.08 cos(4 pi i / (M + 1));
// any other value applies no window. Frequencies are clamped into 0..0.5.
// The TVector forms resize Kernel to NumPoints and notify once; the array forms
// set the array's length. NumPoints < 1 raises DARIMath2Error
// "<Function>: NumPoints must be at least 1" and a null Kernel vector
// "<Function>: Kernel is undefined", Kernel unchanged.

// Low-pass: sin(2 pi Freq d) / d at distance d from the centre (2 pi Freq at the
// centre), windowed, then scaled to sum 1 unless the sum is 0 (Freq = 0 gives
// all zeros).
void CalcSincLPKernel(int NumPoints, double Freq, int WindowType, TVector* Kernel);
void CalcSincLPKernel(int NumPoints, double Freq, int WindowType, std::vector<double>& Kernel);

// High-pass: the low-pass kernel negated with 1 added at the centre (sum 0 when
// the low-pass sums to 1).
void CalcSincHPKernel(int NumPoints, double Freq, int WindowType, TVector* Kernel);
void CalcSincHPKernel(int NumPoints, double Freq, int WindowType, std::vector<double>& Kernel);

// Band-stop between min(Freq1, Freq2) and max(Freq1, Freq2): the low-pass of the
// lower frequency plus the high-pass of the higher one.
void CalcSincBSKernel(int NumPoints, double Freq1, double Freq2, int WindowType, TVector* Kernel);
void CalcSincBSKernel(int NumPoints, double Freq1, double Freq2, int WindowType,
                      std::vector<double>& Kernel);

// Band-pass: the band-stop kernel negated with 1 added at the centre.
void CalcSincBPKernel(int NumPoints, double Freq1, double Freq2, int WindowType, TVector* Kernel);
void CalcSincBPKernel(int NumPoints, double Freq1, double Freq2, int WindowType,
                      std::vector<double>& Kernel);

// Convolves the stretch FirstIx..LastIx of SourceVec (bounds clamped into
// 1..NrOfElem, exchanged when reversed) with Kernel (L elements, centre
// L div 2 + 1): DestVec[b - FirstIx + 1] = sum over j = 1..L of
// x(b + j - 1 - L div 2) Kernel[j], where positions before FirstIx read
// x(FirstIx) and positions after LastIx read x(LastIx). DestVec is resized to
// SourceVec's size, elements after LastIx - FirstIx + 1 keep their values, and it
// notifies once. Any of the three vectors may be the same object. Raises
// DARIMath2Error "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is
// undefined" for a null vector and "MovingKernelfilter: specified range for
// smoothing is smaller than the length of the kernel" when LastIx - FirstIx < L.
void MovingKernelFilter(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                        const TVector* Kernel);

// Designs a recursive low-pass (HighPass false) or high-pass filter with NPoles
// poles (even, 2..20), cut-off CutOff (0 < CutOff < 0.5, where the gain is
// 1/sqrt 2 of the pass band's peak) and pass-band ripple Ripple in percent
// (0..29; 0 gives a Butterworth filter). Result: y(n) = A0 x(n) + sum over r of a(r) x(n - r) + b(r) y(n - r),
// with a(r) in column 1 and b(r) in column 2 of row r of Coeffs (resized to 2 x
// NPoles). The gain is 1 at frequency 0 (low-pass) or 0.5 (high-pass). Raises
// DARIMath2Error, in this order: "CalcChebFilterCoeffs: NPoles must be even",
// "CalcChebFilterCoeffs: NPoles must be between 2 and 20",
// "CalcChebFilterCoeffs: invalid Ripple value", "CalcChebFilterCoeffs: invalid
// cutoff frequency" and "CalcChebFilterCoeffs: Coeffs matrix is undefined";
// A0 and Coeffs are then unchanged.
void CalcChebFilterCoeffs(int NPoles, bool HighPass, double CutOff, double Ripple, double& A0,
                          TMatrix* Coeffs);

// Zero-phase recursive filtering with the coefficients of CalcChebFilterCoeffs
// (P = rows of Coeffs): the source, read as 0 outside 1..NrOfElem, runs forward
// through the filter from its first element to LastIx + P + 1 and the result
// backward through it again, so the phase shifts cancel and the gain is
// squared. DestVec[i] receives the result for source element i, i = FirstIx..
// LastIx (bounds clamped into 1..NrOfElem, exchanged when reversed); DestVec is
// not resized (results beyond its size are dropped) and notifies once. Source
// and destination may be one vector. A null argument raises DARIMath2Error
// "ChebychevFilter: SourceVec, DestVec and/or Coeffs is undefined".
void ChebychevFilter(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, double A0,
                     const TMatrix* Coeffs);

}  // namespace dari
