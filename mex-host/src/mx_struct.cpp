// Fields of structs and contents of cells.
#include <cstring>
#include <string>

#include "host_state.h"

namespace {

bool IsStructLike(const mxArray* array) { return array->class_id == mxSTRUCT_CLASS; }

// The slot of one field of one element, or -1 when either is out of range.
long SlotOf(const mxArray* array, mwIndex index, int field_number) {
  // The slot is index * nfields + field_number, so with 3 fields element 2's field 1 is slot 7; a
  // non-struct array counts as out of range too.
  std::size_t nfields = array->field_names.size();
  if (!IsStructLike(array) || field_number < 0 || static_cast<std::size_t>(field_number) >= nfields ||
      index >= ElementCount(array)) {
    return -1;
  }
  return static_cast<long>(index * nfields + static_cast<std::size_t>(field_number));
}

}  // namespace

extern "C" {

int mxGetNumberOfFields(const mxArray* array) {
  RequireLive(array, "mxGetNumberOfFields");
  // Arrays of any other class report no fields.
  return IsStructLike(array) ? static_cast<int>(array->field_names.size()) : 0;
}

const char* mxGetFieldNameByNumber(const mxArray* array, int field_number) {
  RequireLive(array, "mxGetFieldNameByNumber");
  if (!IsStructLike(array) || field_number < 0 ||
      static_cast<std::size_t>(field_number) >= array->field_names.size()) {
    return nullptr;
  }
  return array->field_names[static_cast<std::size_t>(field_number)].c_str();
}

int mxGetFieldNumber(const mxArray* array, const char* field_name) {
  RequireLive(array, "mxGetFieldNumber");
  // The match is exact and case-sensitive and the first equal name wins; a null name or non-struct
  // array gives -1.
  if (!IsStructLike(array) || field_name == nullptr) {
    return -1;
  }
  for (std::size_t f = 0; f < array->field_names.size(); ++f) {
    if (array->field_names[f] == field_name) {
      return static_cast<int>(f);
    }
  }
  return -1;
}

mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int field_number) {
  RequireLive(array, "mxGetFieldByNumber");
  long slot = SlotOf(array, index, field_number);
  return slot < 0 ? nullptr : array->slots[static_cast<std::size_t>(slot)];
}

mxArray* mxGetField(const mxArray* array, mwIndex index, const char* field_name) {
  // An unknown name gives -1, which SlotOf rejects, so the result is null rather than a fault.
  return mxGetFieldByNumber(array, index, mxGetFieldNumber(array, field_name));
}

void mxSetFieldByNumber(mxArray* array, mwIndex index, int field_number, mxArray* value) {
  RequireLive(array, "mxSetFieldByNumber");
  // The range check comes before the changeability check, so a bad element or field faults with
  // the range message even on an array that cannot be changed.
  long slot = SlotOf(array, index, field_number);
  if (slot < 0) {
    HostFault("mxSetFieldByNumber given an element or field that does not exist");
  }
  RequireChangeable(array, "mxSetFieldByNumber");
  StoreInSlot(array, static_cast<std::size_t>(slot), value, "mxSetFieldByNumber");
}

void mxSetField(mxArray* array, mwIndex index, const char* field_name, mxArray* value) {
  RequireLive(array, "mxSetField");
  // An unknown name gives -1, so the call below faults.
  mxSetFieldByNumber(array, index, mxGetFieldNumber(array, field_name), value);
}

int mxAddField(mxArray* array, const char* field_name) {
  RequireLive(array, "mxAddField");
  // A non-struct array, an invalid name or one already present gives -1 without a fault.
  if (!IsStructLike(array) || !IsValidFieldName(field_name) ||
      mxGetFieldNumber(array, field_name) >= 0) {
    return -1;
  }
  RequireChangeable(array, "mxAddField");
  std::size_t old_count = array->field_names.size();
  std::size_t elements = ElementCount(array);
  // The slots are rebuilt with a gap per element: with 2 elements and fields a, b, element 1's b
  // moves from slot 3 to 4, and the new field's slots 2 and 5 start null.
  std::vector<mxArray*> slots(elements * (old_count + 1), nullptr);
  for (std::size_t e = 0; e < elements; ++e) {
    for (std::size_t f = 0; f < old_count; ++f) {
      slots[e * (old_count + 1) + f] = array->slots[e * old_count + f];
    }
  }
  // After the swap the local vector holds the old layout and is discarded; only child pointers
  // were copied, so no child array is freed.
  array->slots.swap(slots);
  array->field_names.emplace_back(field_name);
  return static_cast<int>(old_count);
}

mxArray* mxGetCell(const mxArray* array, mwIndex index) {
  RequireLive(array, "mxGetCell");
  // The index is linear over all elements; out of range, non-cell and unset cells all give null.
  if (array->class_id != mxCELL_CLASS || index >= array->slots.size()) {
    return nullptr;
  }
  return array->slots[index];
}

void mxSetCell(mxArray* array, mwIndex index, mxArray* value) {
  RequireLive(array, "mxSetCell");
  if (array->class_id != mxCELL_CLASS || index >= array->slots.size()) {
    HostFault("mxSetCell given an array that is not a cell or an index out of range");
  }
  RequireChangeable(array, "mxSetCell");
  StoreInSlot(array, index, value, "mxSetCell");
}

}  // extern "C"
