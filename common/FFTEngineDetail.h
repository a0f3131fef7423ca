// Test hooks of the FFT engine: the engine picks its vector code by the processor it runs on;
// tests force the plain single-element code to check that both give the same bits.
#pragma once

namespace fft_detail {
// TRUE forces the plain code for every engine; FALSE goes back to the processor's choice.
void ForceScalarPath(bool scalar);
// Whether the vector code runs now.
bool VectorPathActive();
}  // namespace fft_detail
