#pragma once
// The engine's random numbers: a copy of the C run-time library's linear congruential generator,
// so that fixed seeds give the same sequences on every platform (glibc's rand differs and must not
// be used). State = state x 214013 + 2531011 modulo 2^32; each value is bits 16 to 30 of the new
// state, 0 to 32767. The state is 1 until seeded.
//
// Each thread has its own state (1 until that thread seeds it). The robust fits reseed before every
// draw, so a fit run on a worker thread draws exactly the samples it draws on the calling thread,
// and fits running side by side never disturb each other's sequence.

inline constexpr int kCrtRandMax = 0x7FFF;

// The next value, 0 to kCrtRandMax.
int CrtRand();
// Restarts the sequence; CrtSrand(1) gives the unseeded sequence again.
void CrtSrand(unsigned int seed);
