// The frame benchmark in the web page's module (bench.html): the native
// bench's scenes and baseline, timed by the browser's clock.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "app/program_state.h"
#include "bench/frame_scenes.h"
#include "common/vector_target.h"
#include "hosts/shared/headless_host.h"

extern "C" {

// The vector target the page's kernels were built for ("wasm" with
// WebAssembly's 128-bit vectors), for the bench to name.
EMSCRIPTEN_KEEPALIVE const char* wv_bench_target() { return ChosenVectorTarget().name.c_str(); }

// The program's whole frame in one scene (bench/frame_scenes.h) for at
// least minMs of real time; the mean time of a frame in microseconds. For a
// module instance that runs no program.
EMSCRIPTEN_KEEPALIVE double wv_bench_frame(int scene, double minMs) {
    static HeadlessHost host;
    static ProgramState program;
    SetUpScene(host, program, scene);
    double start = emscripten_get_now();
    double now = start;
    long frames = 0;
    while (now - start < minMs) {
        for (int i = 0; i < 64; ++i) RunFrame(program);
        frames += 64;
        now = emscripten_get_now();
    }
    return (now - start) * 1000.0 / static_cast<double>(frames);
}

// The bench's baseline: write 64000 bytes and copy them. The buffers are
// reached through pointers the compiler cannot see through, so neither the
// write nor the copy is left out.
EMSCRIPTEN_KEEPALIVE double wv_bench_baseline(double minMs) {
    static uint8_t picture[64000];
    static uint8_t screen[64000];
    static uint8_t* volatile from = picture;
    static uint8_t* volatile to = screen;
    uint8_t value = 0;
    double start = emscripten_get_now();
    double now = start;
    long rounds = 0;
    while (now - start < minMs) {
        for (int i = 0; i < 64; ++i) {
            std::memset(from, value++, sizeof picture);
            std::memcpy(to, from, sizeof screen);
        }
        rounds += 64;
        now = emscripten_get_now();
    }
    return (now - start) * 1000.0 / static_cast<double>(rounds);
}

}  // extern "C"
