/*
 * Charges expat's allocations to a per-thread memory budget. allocate, reallocate and release
 * charge the ParserMemory that a Scope made current. Each block stores its size and owner in a
 * header placed just before the pointer handed to expat. Refunds go to the recorded owner, not the
 * current one, so a block freed outside any Scope still returns its bytes. A refused reservation
 * sets exhausted_ and makes the call answer null.
 */
#include "guide/ParserMemory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tavio::guide {

namespace {

// Null while no Scope is active; blocks allocated then are charged to no budget and carry a null
// owner.
thread_local ParserMemory* currentMemory = nullptr;

// Each block carries its size and its budget in front, keeping the caller's alignment.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  std::size_t size;
  ParserMemory* owner;
};

BlockHeader* headerOf(void* pointer) { return static_cast<BlockHeader*>(pointer) - 1; }

}  // namespace

// Keeps the previous budget so that nested Scopes restore it on destruction.
ParserMemory::Scope::Scope(ParserMemory& memory) : previous_(currentMemory) {
  currentMemory = &memory;
}

ParserMemory::Scope::~Scope() { currentMemory = previous_; }

bool ParserMemory::reserve(std::size_t bytes) {
  // The limit is checked before anything is added: with limit 100 and 90 used, reserving 20 fails
  // and usedBytes_ stays at 90.
  if (usedBytes_ + static_cast<std::int64_t>(bytes) > limitBytes_) {
    exhausted_ = true;
    return false;
  }
  usedBytes_ += static_cast<std::int64_t>(bytes);
  return true;
}

void* ParserMemory::allocate(std::size_t size) {
  ParserMemory* owner = currentMemory;
  if (owner && !owner->reserve(size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) {
    // The reservation was taken before malloc, so a failed malloc must give it back.
    if (owner) owner->refund(size);
    return nullptr;
  }
  header->size = size;
  header->owner = owner;
  return header + 1;
}

void* ParserMemory::reallocate(void* pointer, std::size_t size) {
  if (!pointer) return allocate(size);
  BlockHeader* header = headerOf(pointer);
  ParserMemory* owner = header->owner;
  const std::size_t oldSize = header->size;
  // Only growth is reserved before realloc. Shrinking is refunded only after realloc succeeds, so
  // a failed call leaves the budget as it was.
  if (owner && size > oldSize && !owner->reserve(size - oldSize)) return nullptr;
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!moved) {
    if (owner && size > oldSize) owner->refund(size - oldSize);
    return nullptr;
  }
  if (owner && size < oldSize) owner->refund(oldSize - size);
  moved->size = size;
  return moved + 1;
}

void ParserMemory::release(void* pointer) {
  if (!pointer) return;
  BlockHeader* header = headerOf(pointer);
  if (header->owner) header->owner->refund(header->size);
  std::free(header);
}

const XML_Memory_Handling_Suite* ParserMemory::suite() {
  static const XML_Memory_Handling_Suite functions{
      &ParserMemory::allocate, &ParserMemory::reallocate, &ParserMemory::release};
  return &functions;
}

}  // namespace tavio::guide
