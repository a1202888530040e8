// Array creation, duplication and release.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "host_state.h"

namespace {

// The same contiguous class range as mxIsNumeric; logical and char arrays are made by their own
// functions.
bool IsNumericClass(mxClassID class_id) {
  return class_id >= mxDOUBLE_CLASS && class_id <= mxUINT64_CLASS;
}

// Both buffers are zero-filled and sized element count times element size; a complex 3x4 int16
// array gets two 24-byte buffers, a real one no imag buffer.
mxArray* NewDataArray(mxClassID class_id, std::vector<mwSize> dims, mxComplexity complexity) {
  mxArray* array = NewArray(class_id, std::move(dims));
  std::size_t bytes = ElementCount(array) * ElementBytes(class_id);
  array->real.assign(bytes, 0);
  if (complexity == mxCOMPLEX) {
    array->is_complex = true;
    array->imag.assign(bytes, 0);
  }
  return array;
}

mxArray* NewStruct(std::vector<mwSize> dims, int nfields, const char** names, const char* function) {
  // Every name is checked before anything is created, so a fault leaves no half-built array; zero
  // fields with null names is allowed.
  if (nfields < 0 || (nfields > 0 && names == nullptr)) {
    HostFault(std::string(function) + " given a bad field list");
  }
  std::set<std::string> seen;
  for (int f = 0; f < nfields; ++f) {
    // The set's insert reports false for a name already seen, so a repeated name faults.
    if (!IsValidFieldName(names[f]) || !seen.insert(names[f]).second) {
      HostFault(std::string(function) + " given an invalid or repeated field name");
    }
  }
  mxArray* array = NewArray(mxSTRUCT_CLASS, std::move(dims));
  for (int f = 0; f < nfields; ++f) {
    array->field_names.emplace_back(names[f]);
  }
  // One null slot per element and field, element-major: field f of element e sits at e * nfields +
  // f.
  array->slots.assign(ElementCount(array) * array->field_names.size(), nullptr);
  return array;
}

std::vector<mwSize> DimsOf(mwSize ndim, const mwSize* dims, const char* function) {
  // With ndim 0 the dims pointer may be null and the array gets no dimensions.
  if (ndim > 0 && dims == nullptr) {
    HostFault(std::string(function) + " given no dimensions");
  }
  return std::vector<mwSize>(dims, dims + ndim);
}

}  // namespace

extern "C" {

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return NewDataArray(mxDOUBLE_CLASS, {m, n}, complexity);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* array = NewDataArray(mxDOUBLE_CLASS, {1, 1}, mxREAL);
  std::memcpy(array->real.data(), &value, sizeof value);
  return array;
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity complexity) {
  if (!IsNumericClass(classid)) {
    HostFault("mxCreateNumericMatrix given a class that is not numeric");
  }
  return NewDataArray(classid, {m, n}, complexity);
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity complexity) {
  if (!IsNumericClass(classid)) {
    HostFault("mxCreateNumericArray given a class that is not numeric");
  }
  return NewDataArray(classid, DimsOf(ndim, dims, "mxCreateNumericArray"), complexity);
}

mxArray* mxCreateLogicalScalar(mxLogical value) {
  mxArray* array = NewDataArray(mxLOGICAL_CLASS, {1, 1}, mxREAL);
  // Any nonzero value is stored as 1.
  array->real[0] = value ? 1 : 0;
  return array;
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
  return NewDataArray(mxLOGICAL_CLASS, {m, n}, mxREAL);
}

mxArray* mxCreateString(const char* text) {
  if (text == nullptr) {
    text = "";
  }
  std::size_t length = std::strlen(text);
  // The empty string gives a 0x0 array, any other a 1xN row.
  mxArray* array = NewDataArray(mxCHAR_CLASS, {length == 0 ? mwSize{0} : mwSize{1}, length}, mxREAL);
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte is widened as unsigned to one mxChar, so a byte of 233 stays 233 and a multibyte
    // UTF-8 sequence becomes several characters.
    mxChar c = static_cast<unsigned char>(text[i]);
    std::memcpy(array->real.data() + i * sizeof(mxChar), &c, sizeof c);
  }
  return array;
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  return NewDataArray(mxCHAR_CLASS, DimsOf(ndim, dims, "mxCreateCharArray"), mxREAL);
}

mxArray* mxCreateCharMatrixFromStrings(mwSize m, const char** strings) {
  if (m > 0 && strings == nullptr) {
    HostFault("mxCreateCharMatrixFromStrings given no strings");
  }
  std::size_t width = 0;
  for (mwSize r = 0; r < m; ++r) {
    // The matrix is as wide as the longest string.
    width = std::max(width, std::strlen(strings[r]));
  }
  mxArray* array = NewDataArray(mxCHAR_CLASS, {m, width}, mxREAL);
  // Shorter rows are padded with blanks; characters are stored column by column.
  for (mwSize r = 0; r < m; ++r) {
    std::size_t length = std::strlen(strings[r]);
    for (std::size_t c = 0; c < width; ++c) {
      mxChar ch = c < length ? static_cast<unsigned char>(strings[r][c]) : u' ';
      // Element (r, c) sits at c * m + r: for {"ab", "c"} the 2x2 buffer holds a, c, b and a
      // blank.
      std::memcpy(array->real.data() + (c * m + r) * sizeof(mxChar), &ch, sizeof ch);
    }
  }
  return array;
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** field_names) {
  return NewStruct({m, n}, nfields, field_names, "mxCreateStructMatrix");
}

mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                             const char** field_names) {
  return NewStruct(DimsOf(ndim, dims, "mxCreateStructArray"), nfields, field_names,
                   "mxCreateStructArray");
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
  mxArray* array = NewArray(mxCELL_CLASS, {m, n});
  // A cell holds one null slot per element and no data buffers.
  array->slots.assign(ElementCount(array), nullptr);
  return array;
}

mxArray* mxDuplicateArray(const mxArray* array) {
  RequireLive(array, "mxDuplicateArray");
  return DeepCopy(array);
}

void mxDestroyArray(mxArray* array) {
  // Null is ignored; otherwise the array must be live and changeable before DestroyTree releases
  // it.
  if (array == nullptr) {
    return;
  }
  RequireLive(array, "mxDestroyArray");
  RequireChangeable(array, "mxDestroyArray");
  DestroyTree(array);
}

}  // extern "C"
