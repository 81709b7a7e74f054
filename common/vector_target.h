// The instruction set the renderer's vector kernels run on, chosen once per
// process in this one place: WALLVIEW_TARGET when it is set (a target name
// in lower case: scalar, emu128, ssse3, sse4, avx2, avx3, ...), else the
// widest this processor runs. "scalar" runs the plain reference forms. The
// web page's build has one target, wasm, chosen when it is built.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VectorTarget {
    std::string name;  // lower case, as WALLVIEW_TARGET names it
    int64_t bits = 0;  // the vector library's bit for the target
};

// Every target this build has kernels for and this processor runs, widest
// first; the last is scalar.
std::vector<VectorTarget> AvailableVectorTargets();

// The target in force. The first call takes WALLVIEW_TARGET; a name this
// build or processor cannot run ends the process with exit code 64 after
// one line on standard error (programs call VectorTargetFromEnvironment at
// their start to refuse it in their own words).
const VectorTarget& ChosenVectorTarget();

// True when the plain reference forms run in place of the kernels.
bool ReferenceFormsChosen();

// Makes the target of that name the one in force (tests run every target
// through it). False, with error set to one line, when there is none such.
bool ChooseVectorTarget(std::string_view name, std::string& error);

// Takes WALLVIEW_TARGET when it is set. False, with error set to one line,
// when it names no target this build and processor run.
bool VectorTargetFromEnvironment(std::string& error);

// "avx3 avx2 sse4 ssse3 emu128 scalar": the available targets, in a line.
std::string AvailableVectorTargetNames();

// The exit code of a refused target (EX_USAGE).
constexpr int VectorTargetExitCode = 64;
