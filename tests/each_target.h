// Runs a check once on every vector target this machine runs, the scalar
// one (the reference forms) included, and puts back the target the suite
// was started with. The target's name goes into every failure's trace.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "common/vector_target.h"

template <class Check>
void ForEachVectorTarget(Check check) {
    const std::string before = ChosenVectorTarget().name;
    for (const VectorTarget& target : AvailableVectorTargets()) {
        std::string error;
        ASSERT_TRUE(ChooseVectorTarget(target.name, error)) << error;
        SCOPED_TRACE("target " + target.name);
        check(target);
    }
    std::string error;
    ASSERT_TRUE(ChooseVectorTarget(before, error)) << error;
}
