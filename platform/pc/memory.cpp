// The heap: blocks taken once and kept until the program ends. The heap holds
// a fixed number of bytes (the conventional memory left to the program);
// a request it cannot supply is the error stop 203.
#include <cstdlib>

#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
// The blocks handed out, given back when the machine is reset or the
// process ends.
struct Heap {
    std::vector<void*> list;
    uint64_t used = 0;
    void FreeAll() {
        for (void* block : list) std::free(block);
        list.clear();
        used = 0;
    }
    ~Heap() { FreeAll(); }
};
Heap blocks;
uint64_t& heapUsed = blocks.used;
}  // namespace

void ResetMemory() { blocks.FreeAll(); }

}  // namespace machine::detail

using namespace machine::detail;

void* GetMem(uint32_t size) {
    // Blocks are kept in whole 8-byte paragraphs of the heap.
    uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~7ull;
    if (heapUsed + rounded > options.heapBytes) RunError(static_cast<uint8_t>(dosHeapOverflow));
    void* block = std::calloc(1, rounded == 0 ? 8 : rounded);
    if (block == nullptr) RunError(static_cast<uint8_t>(dosHeapOverflow));
    blocks.list.push_back(block);
    heapUsed += rounded;
    return block;
}
