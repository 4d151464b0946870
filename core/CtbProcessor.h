#pragma once
// The processor's SIMD level on the scale 0 none, 1 MMX, 2 SSE, 3 SSE2, as detected and as chosen
// for use. Nothing computes differently by level: level 0 keeps the hand-written vector code off
// (image conversions, the render), which gives the same results as the plain code. The Welcome page
// shows the level and lets the user switch it.

// Processors the system runs on.
int GetProcessorCount();

// Probes the processor. The SSE step also needs SSE2, so a real processor reports 0, 1 or 3;
// level 2 is reached only by choice (SetSimdLevel).
int DetectSimdLevel();
// The level the probes give for these instruction sets.
int SimdLevelFromFeatures(bool mmx, bool sse, bool sse2);

// The level in use becomes the smaller of `requested` and the detected level; returns it.
int SetSimdLevel(int requested);
int GetSimdLevel();
int GetDetectedSimdLevel();
// Replaces the detected level (for tests of machines other than this one); the level in use is
// clamped to it.
void OverrideDetectedSimdLevel(int level);

// Whether hand-written vector code for these instruction sets may run: the processor has them (x86
// only) and the level in use is above 0.
bool VectorCodeWithSsse3();
bool VectorCodeWithAvx2();
