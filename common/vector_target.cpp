/*
 * Keeps one process-wide choice of vector target and narrows the kernels' dispatch to it. Names,
 * whether passed in or read from the environment, are matched against the list of available
 * targets, and a match goes through Force, which records it and, outside the web build, restricts
 * the library. The first query settles the choice if nothing has yet.
 */
#include "common/vector_target.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <hwy/targets.h>

namespace {

std::string LowerName(int64_t bits) {
    std::string name = hwy::TargetName(bits);
    // tolower is undefined for negative values, so the char passes through unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

VectorTarget ScalarTarget() { return VectorTarget{"scalar", HWY_SCALAR}; }

// What the processor runs, asked before any choice narrows it.
int64_t ProcessorTargets() {
#if defined(__EMSCRIPTEN__)
    return HWY_STATIC_TARGET;
#else
    // Kept from the first call, since Force later narrows what the library reports.
    static const int64_t targets = hwy::SupportedTargets();
    return targets;
#endif
}

struct Choice {
    bool made = false;
    VectorTarget target;
};

Choice& TheChoice() {
    static Choice choice;
    return choice;
}

void Force(const VectorTarget& target) {
    // Called for its effect: it stores the full set before the narrowing below, so another target
    // can still be chosen later.
    ProcessorTargets();
    Choice& choice = TheChoice();
    choice.made = true;
    choice.target = target;
#if !defined(__EMSCRIPTEN__)
    // The kernels' dispatch picks the best of what is allowed: only this
    // one. The scalar target's kernels are the reference forms.
    hwy::SetSupportedTargetsForTest(target.bits);
#endif
}

}  // namespace

std::vector<VectorTarget> AvailableVectorTargets() {
    std::vector<VectorTarget> targets;
#if defined(__EMSCRIPTEN__)
    targets.push_back(VectorTarget{LowerName(HWY_STATIC_TARGET), HWY_STATIC_TARGET});
#else
    // Lower bits are wider targets.
    for (int64_t left = ProcessorTargets() & HWY_TARGETS & ~int64_t{HWY_SCALAR}; left != 0; left &= left - 1) {
        // Isolates the lowest set bit, which the loop step then clears: 1100b yields 0100b, then
        // 1000b.
        const int64_t bits = left & -left;
        targets.push_back(VectorTarget{LowerName(bits), bits});
    }
#endif
    // Masked out of the loop above, so it appears once, last, and the list is never empty.
    targets.push_back(ScalarTarget());
    return targets;
}

std::string AvailableVectorTargetNames() {
    std::string names;
    for (const VectorTarget& target : AvailableVectorTargets()) {
        if (!names.empty()) names += ' ';
        names += target.name;
    }
    return names;
}

bool ChooseVectorTarget(std::string_view name, std::string& error) {
    for (const VectorTarget& target : AvailableVectorTargets()) {
        if (target.name == name) {
            Force(target);
            return true;
        }
    }
    error = "WALLVIEW_TARGET: '" + std::string(name) + "' is not a target this machine runs (it runs " +
            AvailableVectorTargetNames() + ")";
    return false;
}

bool VectorTargetFromEnvironment(std::string& error) {
    const char* name = std::getenv("WALLVIEW_TARGET");
    // An empty value counts as unset; true here leaves the choice unmade.
    if (name == nullptr || *name == '\0') return true;
    std::string shown;
    for (const char* c = name; *c != '\0' && shown.size() < 40; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        shown += std::isprint(u) ? static_cast<char>(u) : '?';
    }
    if (!ChooseVectorTarget(name, error)) {
        // A name cut at 40 characters or holding unprintable ones is reported in its cleaned form,
        // keeping the error to one short line.
        if (shown != name) error = "WALLVIEW_TARGET: '" + shown + "' is not a target this machine runs";
        return false;
    }
    return true;
}

const VectorTarget& ChosenVectorTarget() {
    Choice& choice = TheChoice();
    // An earlier ChooseVectorTarget wins: the environment is then not read.
    if (!choice.made) {
        std::string error;
        if (!VectorTargetFromEnvironment(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(VectorTargetExitCode);
        }
        if (!choice.made) Force(AvailableVectorTargets().front());
    }
    return choice.target;
}

bool ReferenceFormsChosen() { return ChosenVectorTarget().bits == HWY_SCALAR; }
