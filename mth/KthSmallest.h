#pragma once
// The k-th smallest of a list of numbers, as std::nth_element finds it, for lists in no particular
// order (the errors of a fit, the gaps of matches): each partition moves every value without a
// branch on its comparison, which the processor would mispredict about half the time on such lists.
#include <algorithm>
#include <cstddef>

// Reorders values[0, count) and answers the value of rank k (0 the smallest; k < count), the value
// std::nth_element would put at k. A list holding a value that is not a number goes to
// std::nth_element whole, so that its answer is the same there too.
inline double KthSmallest(double* values, size_t count, size_t k) {
  for (size_t i = 0; i < count; ++i)
    if (values[i] != values[i]) {
      std::nth_element(values, values + k, values + count);
      return values[k];
    }
  // The value of rank k lies in [lo, hi): everything before lo is below it, everything from hi on
  // above it.
  size_t lo = 0, hi = count;
  // Moves the values of [from, hi) for which `first` holds before the others, in no particular
  // order, and answers where the others start.
  const auto split = [values, &hi](size_t from, auto first) {
    size_t end = from;
    for (size_t i = from; i < hi; ++i) {
      const double x = values[i];
      values[i] = values[end];
      values[end] = x;
      end += first(x) ? 1 : 0;
    }
    return end;
  };
  constexpr size_t kShortRange = 16;
  constexpr int kMostRounds = 64;
  for (int round = 0; round < kMostRounds && hi - lo > kShortRange; ++round) {
    const double a = values[lo], b = values[lo + (hi - lo) / 2], c = values[hi - 1];
    const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
    // [lo, less) below the pivot, [less, hi) not.
    const size_t less = split(lo, [pivot](double x) { return x < pivot; });
    if (k < less) {
      hi = less;
      continue;
    }
    // [less, equal) equal to the pivot (one of the range's values), [equal, hi) above it.
    const size_t equal = split(less, [pivot](double x) { return !(pivot < x); });
    if (k < equal) return pivot;
    lo = equal;
  }
  std::nth_element(values + lo, values + k, values + hi);
  return values[k];
}
