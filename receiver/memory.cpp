// memory.cpp - TAP_MemAlloc and friends: every block is tracked (size,
// count, peak), an allocation can be made to fail for tests, and blocks
// still held when the TAP ends are reported as leaks.
#include <cstdlib>
#include <cstring>
#include <map>

#include "receiver/internal.h"

namespace rx {

// The map holds each live block's requested size, and inUse stays equal to the sum of those sizes.
// TAP_MemAlloc adds an entry, TAP_MemFree removes it, and the report at the TAP's end lists what
// remains before everything is cleared.
static std::map<void *, uint32_t> blocks;
static uint64_t inUse = 0;
static uint64_t peak = 0;
static int64_t failCountdown = -1;  // allocations until the one that fails; -1: none

void ResetMemory() {
  for (auto &block : blocks) free(block.first);
  blocks.clear();
  inUse = 0;
  peak = 0;
  failCountdown = -1;
}

void ReportMemoryLeaks() {
  if (!blocks.empty()) {
    std::string sizes;
    int listed = 0;
    for (auto &block : blocks) {
      // Eight sizes are listed at most: with ten blocks, the ninth pass adds " ..." and stops.
      if (listed++ == 8) {
        sizes += " ...";
        break;
      }
      sizes += " " + std::to_string(block.second);
    }
    LogLine(LogKind::kLeak,
            "leak: " + std::to_string(blocks.size()) + " memory block(s), " +
                std::to_string(inUse) + " bytes not freed (sizes" + sizes + ")",
            {{"what", "memory"},
             {"blocks", std::to_string(blocks.size())},
             {"bytes", std::to_string(inUse)}});
  }
  // Runs without leaks too, so neither the peak nor a pending test fault reaches the next TAP.
  ResetMemory();
}

uint64_t HeapInUse() {
  return inUse;
}
uint64_t HeapPeak() {
  return peak;
}

void FailAllocations(int64_t afterCount) {
  // 0 and 1 both fail the next allocation; 3 lets two succeed and fails the third.
  failCountdown = afterCount < 0 ? -1 : (afterCount == 0 ? 1 : afterCount);
}

}  // namespace rx

using namespace rx;

void *TAP_MemAlloc(uint32_t size) {
  if (failCountdown > 0 && --failCountdown == 0) {
    // Disarmed after one failure, so later allocations succeed again.
    failCountdown = -1;
    Record("memalloc " + std::to_string(size) + ": failed (test fault)");
    return nullptr;
  }
  // A request for 0 bytes still gets its own block, counted as 0 in inUse.
  void *block = malloc(size ? size : 1);
  if (!block) return nullptr;
  blocks[block] = size;
  inUse += size;
  if (inUse > peak) peak = inUse;
  return block;
}

int32_t TAP_MemFree(void *addr) {
  auto it = blocks.find(addr);
  // Only pointers found in the map reach free(); a second free of a block is logged and returns 0.
  if (it == blocks.end()) {
    LogLine(LogKind::kMemory,
            addr ? "memory: TAP_MemFree of an unknown block" : "memory: TAP_MemFree(0)");
    return 0;
  }
  inUse -= it->second;
  free(addr);
  blocks.erase(it);
  return 1;
}

void TAP_MemCpy(void *dst, const void *src, uint32_t size) {
  if (size) memmove(dst, src, size);
}

void TAP_MemSet(void *dst, uint8_t value, uint32_t size) {
  if (size) memset(dst, value, size);
}
