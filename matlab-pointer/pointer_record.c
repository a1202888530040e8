/* Open-addressing sets of addresses. Boxes are never released, so their set only grows; targets
 * come and go with the constructor, copy, put and free. */
#include "pointer_record.h"

#include <stdint.h>
#include <stdlib.h>

typedef struct {
  uintptr_t *slots; /* 0 marks a free slot, 1 a removed one; addresses are never 0 or 1 */
  size_t capacity;  /* a power of two, or 0 before the first insertion */
  size_t used;      /* occupied and removed slots together */
} AddressSet;

enum { kFreeSlot = 0, kRemovedSlot = 1 };

static AddressSet boxes;
static AddressSet targets;

static size_t SlotIndex(uintptr_t address, size_t capacity) {
  /* Fibonacci hashing spreads the aligned addresses, whose low bits are all zero. */
  uint64_t hash = (uint64_t)address * UINT64_C(11400714819323198485);
  return (size_t)(hash >> 20) & (capacity - 1);
}

static size_t FindSlot(const AddressSet *set, uintptr_t address) {
  size_t i = SlotIndex(address, set->capacity);
  while (set->slots[i] != kFreeSlot && set->slots[i] != address) {
    i = (i + 1) & (set->capacity - 1);
  }
  return i;
}

static int Contains(const AddressSet *set, uintptr_t address) {
  if (set->capacity == 0 || address <= kRemovedSlot) {
    return 0;
  }
  return set->slots[FindSlot(set, address)] == address;
}

static void Insert(AddressSet *set, uintptr_t address);

static void Grow(AddressSet *set) {
  AddressSet bigger;
  size_t i;
  size_t live = 0;
  for (i = 0; i < set->capacity; ++i) {
    live += set->slots[i] > kRemovedSlot;
  }
  /* Sized by the live entries only, so that removed slots left by free do not pile up. */
  bigger.capacity = 64;
  while ((live + 1) * 4 > bigger.capacity) {
    bigger.capacity *= 2;
  }
  bigger.used = 0;
  bigger.slots = (uintptr_t *)calloc(bigger.capacity, sizeof(uintptr_t));
  if (bigger.slots == NULL) {
    abort(); /* the record cannot be kept: following unchecked addresses would be worse */
  }
  for (i = 0; i < set->capacity; ++i) {
    if (set->slots[i] > kRemovedSlot) {
      Insert(&bigger, set->slots[i]);
    }
  }
  free(set->slots);
  *set = bigger;
}

static void Insert(AddressSet *set, uintptr_t address) {
  size_t i;
  if (address <= kRemovedSlot || Contains(set, address)) {
    return;
  }
  if ((set->used + 1) * 2 > set->capacity) {
    Grow(set);
  }
  i = FindSlot(set, address);
  set->slots[i] = address;
  set->used += 1;
}

static void Remove(AddressSet *set, uintptr_t address) {
  size_t i;
  if (!Contains(set, address)) {
    return;
  }
  i = FindSlot(set, address);
  set->slots[i] = kRemovedSlot;
}

void PointerRecordAddBox(const void *box) { Insert(&boxes, (uintptr_t)box); }

int PointerRecordHasBox(const void *box) { return Contains(&boxes, (uintptr_t)box); }

void PointerRecordAddTarget(const void *target) { Insert(&targets, (uintptr_t)target); }

void PointerRecordRemoveTarget(const void *target) { Remove(&targets, (uintptr_t)target); }

int PointerRecordHasTarget(const void *target) { return Contains(&targets, (uintptr_t)target); }

/* When the last method is cleared from memory this library goes too, and with it the record:
 * pointers kept from before then are refused, as the host may have released their boxes. */
__attribute__((destructor)) static void ReleaseRecord(void) {
  free(boxes.slots);
  free(targets.slots);
  boxes.slots = NULL;
  targets.slots = NULL;
  boxes.capacity = targets.capacity = 0;
  boxes.used = targets.used = 0;
}
