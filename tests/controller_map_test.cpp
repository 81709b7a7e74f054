// The controller mapping both hosts share, and the failures' plain words.
#include <gtest/gtest.h>

#include <set>

#include "hosts/shared/controller_map.h"
#include "hosts/shared/failure_text.h"

namespace {

// Checks the table that ties controller controls to keys, the key changes that come from pressing
// and releasing them, and the texts for exit codes. PadKeys carries what is held from one call to
// the next, so the calls within a test depend on their order. A call reports a change only when
// the key itself goes down or up, not whenever a control does.
TEST(ControllerMap, EveryControlHoldsAKeyOfTheKeyboardAtMostOnce) {
    std::set<int> seen;
    for (const PadBinding& binding : PadBindings()) {
        EXPECT_TRUE(seen.insert(static_cast<int>(binding.control)).second) << binding.controlName;
        const ScanKey* key = PadKeyOf(binding.control);
        // Has to stop the test on null, as the next check reads through the pointer.
        ASSERT_NE(key, nullptr) << binding.domCode;
        EXPECT_FALSE(key->pause);
        EXPECT_FALSE(binding.does.empty());
    }
    // Every key of the walk-through and the editor's Escape has a control.
    for (const char* code : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space", "KeyQ", "KeyW", "KeyE", "KeyR",
                             "KeyT", "KeyY", "ControlLeft", "AltLeft", "Escape"}) {
        bool bound = false;
        for (const PadBinding& binding : PadBindings()) bound = bound || binding.domCode == code;
        EXPECT_TRUE(bound) << code;
    }
    EXPECT_EQ(PadKeyOf(PadControl::Guide), nullptr);
}

TEST(ControllerMap, AKeyHeldByTwoControlsGoesUpWithTheLast) {
    PadKeys keys;
    // Read only after a call that returned true; the calls expected to return false leave it
    // unchecked.
    PadKeyChange change;
    ASSERT_TRUE(SetPadControl(keys, PadControl::PadLeft, true, change));
    EXPECT_TRUE(change.down);
    EXPECT_EQ(change.key->makeCode, 0x4B);
    EXPECT_FALSE(SetPadControl(keys, PadControl::PadLeft, true, change)) << "held already";
    // Both controls stand for the same key, so the second press adds a holder without a new key
    // press. The key then goes up only when the stick, its last holder, lets go.
    EXPECT_FALSE(SetPadControl(keys, PadControl::StickLeft, true, change)) << "the key is down already";
    EXPECT_FALSE(SetPadControl(keys, PadControl::PadLeft, false, change)) << "the stick still holds it";
    ASSERT_TRUE(SetPadControl(keys, PadControl::StickLeft, false, change));
    EXPECT_FALSE(change.down);
    EXPECT_FALSE(SetPadControl(keys, PadControl::StickLeft, false, change)) << "up already";
    EXPECT_FALSE(SetPadControl(keys, PadControl::Guide, true, change)) << "holds no key";
    EXPECT_FALSE(SetPadControl(keys, static_cast<PadControl>(200), true, change)) << "no such control";
}

TEST(ControllerMap, ReleasingEveryControlLetsGoOfEachKeyOnce) {
    PadKeys keys;
    PadKeyChange change;
    for (PadControl control : {PadControl::A, PadControl::PadUp, PadControl::StickUp, PadControl::Start}) {
        SetPadControl(keys, control, true, change);
    }
    // A multiset keeps duplicates, so a key released twice would show. Four controls went down but
    // only three codes are expected, because the pad's up and the stick's up share one key.
    std::multiset<int> released;
    ReleasePadControls(keys, [&](const PadKeyChange& up) {
        EXPECT_FALSE(up.down);
        released.insert(up.key->makeCode);
    });
    EXPECT_EQ(released, (std::multiset<int>{0x01, 0x39, 0x48}));
    EXPECT_TRUE(SetPadControl(keys, PadControl::PadUp, true, change)) << "free to go down again";
}

TEST(FailureText, TheProgramsFailuresHavePlainWordsAndTheEndsNone) {
    for (int code : {1, 2, 3, 4, 5, 100, 203}) {
        const FailureText* failure = FailureTextOf(code);
        ASSERT_NE(failure, nullptr) << code;
        EXPECT_EQ(failure->what.back(), '.');
        EXPECT_EQ(failure->mend.back(), '.');
        EXPECT_EQ(ExplainFailure(code), std::string(failure->what) + " " + std::string(failure->mend));
    }
    // Codes without an entry give null from the lookup and an empty string from ExplainFailure, so
    // a caller can print the latter unchecked.
    for (int code : {0, 255, 64, -1}) {
        EXPECT_EQ(FailureTextOf(code), nullptr) << code;
        EXPECT_EQ(ExplainFailure(code), "");
    }
    // 100 is the code a palette file shorter than 768 bytes ends the program with.
    EXPECT_NE(ExplainFailure(100).find("768 bytes"), std::string::npos);
}

}  // namespace
