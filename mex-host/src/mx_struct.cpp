// Fields of structs and contents of cells.
#include <cstring>
#include <string>

#include "host_state.h"

namespace {

bool IsStructLike(const mxArray* array) { return array->classId == mxSTRUCT_CLASS; }

// The slot of one field of one element, or -1 when either is out of range.
long SlotOf(const mxArray* array, mwIndex index, int fieldnumber) {
  std::size_t nfields = array->fieldNames.size();
  if (!IsStructLike(array) || fieldnumber < 0 || static_cast<std::size_t>(fieldnumber) >= nfields ||
      index >= ElementCount(array)) {
    return -1;
  }
  return static_cast<long>(index * nfields + static_cast<std::size_t>(fieldnumber));
}

}  // namespace

extern "C" {

int mxGetNumberOfFields(const mxArray* array) {
  RequireLive(array, "mxGetNumberOfFields");
  return IsStructLike(array) ? static_cast<int>(array->fieldNames.size()) : 0;
}

const char* mxGetFieldNameByNumber(const mxArray* array, int fieldnumber) {
  RequireLive(array, "mxGetFieldNameByNumber");
  if (!IsStructLike(array) || fieldnumber < 0 ||
      static_cast<std::size_t>(fieldnumber) >= array->fieldNames.size()) {
    return nullptr;
  }
  return array->fieldNames[static_cast<std::size_t>(fieldnumber)].c_str();
}

int mxGetFieldNumber(const mxArray* array, const char* fieldname) {
  RequireLive(array, "mxGetFieldNumber");
  if (!IsStructLike(array) || fieldname == nullptr) {
    return -1;
  }
  for (std::size_t f = 0; f < array->fieldNames.size(); ++f) {
    if (array->fieldNames[f] == fieldname) {
      return static_cast<int>(f);
    }
  }
  return -1;
}

mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int fieldnumber) {
  RequireLive(array, "mxGetFieldByNumber");
  long slot = SlotOf(array, index, fieldnumber);
  return slot < 0 ? nullptr : array->slots[static_cast<std::size_t>(slot)];
}

mxArray* mxGetField(const mxArray* array, mwIndex index, const char* fieldname) {
  return mxGetFieldByNumber(array, index, mxGetFieldNumber(array, fieldname));
}

void mxSetFieldByNumber(mxArray* array, mwIndex index, int fieldnumber, mxArray* value) {
  RequireLive(array, "mxSetFieldByNumber");
  long slot = SlotOf(array, index, fieldnumber);
  if (slot < 0) {
    HostFault("mxSetFieldByNumber given an element or field that does not exist");
  }
  RequireChangeable(array, "mxSetFieldByNumber");
  StoreInSlot(array, static_cast<std::size_t>(slot), value, "mxSetFieldByNumber");
}

void mxSetField(mxArray* array, mwIndex index, const char* fieldname, mxArray* value) {
  RequireLive(array, "mxSetField");
  mxSetFieldByNumber(array, index, mxGetFieldNumber(array, fieldname), value);
}

int mxAddField(mxArray* array, const char* fieldname) {
  RequireLive(array, "mxAddField");
  if (!IsStructLike(array) || !IsValidFieldName(fieldname) ||
      mxGetFieldNumber(array, fieldname) >= 0) {
    return -1;
  }
  RequireChangeable(array, "mxAddField");
  std::size_t oldCount = array->fieldNames.size();
  std::size_t elements = ElementCount(array);
  std::vector<mxArray*> slots(elements * (oldCount + 1), nullptr);
  for (std::size_t e = 0; e < elements; ++e) {
    for (std::size_t f = 0; f < oldCount; ++f) {
      slots[e * (oldCount + 1) + f] = array->slots[e * oldCount + f];
    }
  }
  array->slots.swap(slots);
  array->fieldNames.emplace_back(fieldname);
  return static_cast<int>(oldCount);
}

mxArray* mxGetCell(const mxArray* array, mwIndex index) {
  RequireLive(array, "mxGetCell");
  if (array->classId != mxCELL_CLASS || index >= array->slots.size()) {
    return nullptr;
  }
  return array->slots[index];
}

void mxSetCell(mxArray* array, mwIndex index, mxArray* value) {
  RequireLive(array, "mxSetCell");
  if (array->classId != mxCELL_CLASS || index >= array->slots.size()) {
    HostFault("mxSetCell given an array that is not a cell or an index out of range");
  }
  RequireChangeable(array, "mxSetCell");
  StoreInSlot(array, index, value, "mxSetCell");
}

}  // extern "C"
