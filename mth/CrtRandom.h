#pragma once
// The engine's random numbers: a copy of the C run-time library's linear congruential generator,
// so that fixed seeds give the same sequences on every platform (glibc's rand differs and must not
// be used). State = state x 214013 + 2531011 modulo 2^32; each value is bits 16 to 30 of the new
// state, 0 to 32767. The state is 1 until seeded. It is process-wide, like the run-time one.

inline constexpr int kCrtRandMax = 0x7FFF;

// The next value, 0 to kCrtRandMax.
int CrtRand();
// Restarts the sequence; CrtSrand(1) gives the unseeded sequence again.
void CrtSrand(unsigned int seed);
