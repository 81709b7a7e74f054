// The choice of the vector target: every target the machine runs can be
// chosen by name, scalar is always there and runs the reference forms, and
// a name the machine cannot run is refused in one line that lists what it
// runs.
#include <gtest/gtest.h>

#include <string>

#include "common/vector_target.h"
#include "tests/scoped_env.h"

namespace {

// Puts back the target the suite was started with.
class VectorTargetTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::string error;
        ASSERT_TRUE(ChooseVectorTarget(before_, error)) << error;
    }
    std::string before_ = ChosenVectorTarget().name;
};

TEST_F(VectorTargetTest, EveryAvailableTargetCanBeChosen) {
    const auto targets = AvailableVectorTargets();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back().name, "scalar");
    for (const VectorTarget& target : targets) {
        std::string error;
        ASSERT_TRUE(ChooseVectorTarget(target.name, error)) << error;
        EXPECT_EQ(ChosenVectorTarget().name, target.name);
        EXPECT_EQ(ReferenceFormsChosen(), target.name == "scalar");
    }
}

TEST_F(VectorTargetTest, UnknownNamesAreRefusedWithWhatTheMachineRuns) {
    for (const char* name : {"", "AVX2", "avx9", "neon", "scalar "}) {
        std::string error;
        EXPECT_FALSE(ChooseVectorTarget(name, error)) << name;
        EXPECT_NE(error.find(AvailableVectorTargetNames()), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(VectorTargetTest, TheEnvironmentNamesTheTarget) {
    {
        ScopedEnv env("WALLVIEW_TARGET", "scalar");
        std::string error;
        ASSERT_TRUE(VectorTargetFromEnvironment(error)) << error;
        EXPECT_TRUE(ReferenceFormsChosen());
    }
    {
        ScopedEnv env("WALLVIEW_TARGET", "pentium\x01");
        std::string error;
        EXPECT_FALSE(VectorTargetFromEnvironment(error));
        EXPECT_NE(error.find("'pentium?'"), std::string::npos) << error;
    }
}

}  // namespace
