// Dumps and exit records of the script host.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "common/screen.h"
#include "hosts/script/script_host.h"
#include "hosts/shared/output_file.h"
#include "platform/machine.h"

namespace {

// Floats with 9 significant digits read back exactly; -0 stays -0.
void PutFloat(std::string& out, float value) {
    // 32 characters hold the longest result: a sign, nine digits, a point and an exponent, as in
    // -1.17549435e-38, take 15 and the end mark one more.
    char text[32];
    // JSON has no way to write an infinity or a NaN, so these become null and the file still
    // parses.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out += text;
}

void PutInt(std::string& out, long value) { out += std::to_string(value); }

// Tells WriteDump where one member lies in a WallRecord and how to read it: type picks the
// variable its bytes are copied into, so it must match the member's real type and size.
struct Field {
    const char* name;
    char type;  // 'f' float, 'i' int16, 'b' bool
    std::size_t offset;
};

// The member's name gives both the JSON key and the offset, so the two cannot drift apart. Only
// the type letter is set by hand.
#define WALL_FIELD(name, type) \
    { #name, type, offsetof(WallRecord, name) }
// The order here is the order of the keys in each wall's object. A member left out of this table
// does not reach the dump.
const Field wallFields[] = {
    WALL_FIELD(viewX1, 'f'),      WALL_FIELD(viewX2, 'f'),       WALL_FIELD(viewY1, 'f'),
    WALL_FIELD(viewY2, 'f'),      WALL_FIELD(mapX1, 'f'),        WALL_FIELD(mapX2, 'f'),
    WALL_FIELD(mapY1, 'f'),       WALL_FIELD(mapY2, 'f'),        WALL_FIELD(fullX1, 'f'),
    WALL_FIELD(fullX2, 'f'),      WALL_FIELD(screenX1, 'i'),     WALL_FIELD(screenX2, 'i'),
    WALL_FIELD(topY1, 'i'),       WALL_FIELD(bottomY1, 'i'),     WALL_FIELD(bottomY2, 'i'),
    WALL_FIELD(topY2, 'i'),       WALL_FIELD(topSlope, 'f'),     WALL_FIELD(topOffset, 'f'),
    WALL_FIELD(bottomSlope, 'f'), WALL_FIELD(bottomOffset, 'f'), WALL_FIELD(lineSlope, 'f'),
    WALL_FIELD(lineOffset, 'f'),  WALL_FIELD(depthBase, 'f'),    WALL_FIELD(depthStep, 'f'),
    WALL_FIELD(behind, 'b'),
};
#undef WALL_FIELD

// The names go between quotes without escaping, so they must stay free of quotes and backslashes.
const char* VectorName(KeyboardVector vector) {
    switch (vector) {
    case KeyboardVector::System: return "system";
    case KeyboardVector::Program: return "program";
    default: return "other";
    }
}

}  // namespace

// Builds the whole JSON text in memory, then hands it over together with the picture and the
// palette as name.json, name.frame and name.dac. Scene values come from the snapshot, but the
// palette is read from the machine at this moment. frame must point to ScreenBytes bytes.
bool WriteDump(const std::string& name, const ProgramSnapshot& state, const uint8_t* frame, const ToneLog& tones,
               std::string& error) {
    std::string j = "{";
    // Starts a top-level entry. Only the opening brace is in j before the first key, so a length
    // above 1 means a comma is due. Nested objects and arrays place their own commas, because this
    // test would be true for their first entry as well.
    auto key = [&](const char* k) {
        if (j.size() > 1) j += ", ";
        j += '"';
        j += k;
        j += "\": ";
    };
    const SceneState& scene = state.scene;
    key("frameCount");
    PutInt(j, state.frameCount);
    key("wallCount");
    PutInt(j, state.wallCount);
    key("playerX");
    PutFloat(j, scene.playerX);
    key("playerY");
    PutFloat(j, scene.playerY);
    key("eyeHeight");
    PutFloat(j, scene.eyeHeight);
    key("focalLength");
    PutFloat(j, scene.focalLength);
    key("heading");
    PutInt(j, scene.heading);
    key("viewAngle");
    PutInt(j, scene.viewAngle);
    key("stepX");
    PutFloat(j, scene.stepX);
    key("stepY");
    PutFloat(j, scene.stepY);
    key("brightnessOffset");
    PutInt(j, state.brightnessOffset);
    key("port60");
    PutInt(j, state.port60);
    key("keyboardVector");
    j += '"';
    j += VectorName(state.keyboardVector);
    j += '"';
    key("keys");
    const ProgramSnapshot::Keys& keys = state.keys;
    // The keys come out as numbers, unlike a wall's behind, which comes out as true or false.
    j += "{\"keyLeft\": " + std::to_string(keys.keyLeft) + ", \"keyRight\": " + std::to_string(keys.keyRight) +
         ", \"keyUp\": " + std::to_string(keys.keyUp) + ", \"keyDown\": " + std::to_string(keys.keyDown) +
         ", \"keyCtrl\": " + std::to_string(keys.keyCtrl) + ", \"keyAlt\": " + std::to_string(keys.keyAlt) +
         ", \"keySpace\": " + std::to_string(keys.keySpace) + "}";
    key("walls");
    j += "[";
    for (std::size_t i = 0; i < state.walls.size(); ++i) {
        // The record is seen as raw bytes so that one loop over wallFields can reach members of
        // different types by offset.
        const auto* record = reinterpret_cast<const unsigned char*>(&state.walls[i]);
        j += i > 0 ? ",\n  {" : "\n  {";
        bool first = true;
        for (const Field& field : wallFields) {
            if (!first) j += ", ";
            first = false;
            j += '"';
            j += field.name;
            j += "\": ";
            if (field.type == 'f') {
                float value;
                // Copying the bytes out avoids reading them through a cast pointer, which the
                // aliasing rules restrict.
                std::memcpy(&value, record + field.offset, sizeof value);
                PutFloat(j, value);
            } else if (field.type == 'i') {
                int16_t value;
                std::memcpy(&value, record + field.offset, sizeof value);
                PutInt(j, value);
            } else {
                bool value;
                std::memcpy(&value, record + field.offset, sizeof value);
                j += value ? "true" : "false";
            }
        }
        j += "}";
    }
    j += "]";
    key("tones");
    j += "[";
    // Each tone is a pair of frequency in hertz and length in milliseconds: 440 Hz for 200 ms
    // gives [440, 200].
    for (uint32_t i = 0; i < tones.Count(); ++i) {
        if (i > 0) j += ", ";
        j += "[" + std::to_string(tones[i].frequencyHz) + ", " + std::to_string(tones[i].lengthMs) + "]";
    }
    j += "]";
    key("tonesDropped");
    j += std::to_string(tones.Dropped());
    j += "}\n";
    // The list holds pointers into j and frame, not copies, so both must stay unchanged until the
    // call returns.
    return WriteFilesWhole({{name + ".json", j.data(), j.size()},
                            {name + ".frame", frame, ScreenBytes},
                            {name + ".dac", machine::Dac(), DacBytes}},
                           error);
}

// Writes a single small JSON file, with no picture, palette, walls or tones. exitCode is recorded
// just as the caller passes it.
bool WriteExitDump(const std::string& name, int exitCode, const ProgramSnapshot& state, std::string& error) {
    std::string j = "{\"exitCode\": " + std::to_string(exitCode) + ", \"keyboardVector\": \"" +
                    VectorName(state.keyboardVector) +
                    "\", \"graphicsMode\": " + (state.graphicsMode ? "true" : "false") +
                    ", \"frameCount\": " + std::to_string(state.frameCount) +
                    ", \"wallCount\": " + std::to_string(state.wallCount) + "}\n";
    return WriteFileWhole(name + ".json", j.data(), j.size(), error);
}
