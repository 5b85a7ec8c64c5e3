// Smoothing and derivative filters over a stretch of a TVector: moving average,
// moving median, triangular weighted average, Savitzky-Golay smoothing and
// Savitzky-Golay first and second derivatives (unit sample spacing).
//
// All six share one calling form and one sequence:
//  - FirstIx..LastIx (1-based) is the stretch of SourceVec; each bound is
//    clamped into 1..NrOfElem and reversed bounds are exchanged.
//  - Element j of DestVec (j = 1..M, M = LastIx - FirstIx + 1) receives the value
//    of the window of WinLen samples centred on source element FirstIx + j - 1;
//    h = WinLen div 2. The first h and the last h results, whose windows would
//    leave the stretch, repeat the nearest computed value.
//  - DestVec is not resized: results beyond its size are dropped, its elements
//    beyond M keep their values. It fires OnChange once. SourceVec and DestVec may
//    be the same vector: the stretch is read before anything is written.
//  - Failures raise DARIMath2Error before anything is written, in this order: a
//    null vector ("<Name>: either SourceVec or DestVec is undefined"), a stretch
//    with LastIx - FirstIx < WinLen (the function's range message), a window
//    length out of range, an even window length.
#pragma once

#include "dari/vector/vector.h"

namespace dari {

// Mean of the WinLen samples of each window (sum in ascending order / WinLen).
// WinLen odd and at least 3.
void MovingAverageSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                         int WinLen);

// Median of the WinLen samples of each window, the second quartile as
// TVector::Quartiles computes it. WinLen odd and at least 3. The window is kept
// sorted as it slides; a window holding a NaN gives NaN (as Quartiles does).
void MovingMedianSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                        int WinLen);

// Triangular weights: sum over k = -h..h of (h + 1 - |k|) x(i + k), times
// 4 / (WinLen + 1)^2 (the weights sum to 1). WinLen odd and at least 3.
void WeightedAverageSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                           int WinLen);

// Savitzky-Golay quadratic/cubic smoothing with the integer coefficient tables
// for WinLen = 5, 7, ..., 25: (c0 x(i) + sum_k ck (x(i + k) + x(i - k))) / norm.
// Reproduces a cubic exactly away from the edges.
void PolynomialSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                      int WinLen);

// Savitzky-Golay second derivative (quadratic fit), WinLen = 5, 7, ..., 25, same
// form as PolynomialSmooth with the second-derivative table.
void SecondDeriv(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, int WinLen);

// Savitzky-Golay first derivative (linear/quadratic fit): sum over k = -h..h of
// k x(i + k), divided by h (h + 1) (2h + 1) / 3. WinLen = 5, 7, ..., 25.
void FirstDeriv(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, int WinLen);

}  // namespace dari
