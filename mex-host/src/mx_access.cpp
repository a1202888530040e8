// Shape, class and data access.
#include <cstring>
#include <string>

#include "host_state.h"

namespace {

// True for every class except struct and cell, whose elements are held as slots of child arrays
// rather than in the real and imag byte buffers.
bool HasData(const mxArray* array) {
  return array->class_id != mxSTRUCT_CLASS && array->class_id != mxCELL_CLASS;
}

// Reads element index of the real part and widens it to double. The byte offset is index times the
// class's element size, so index 3 of an int16 array starts at byte 6; memcpy reads each value
// without needing the buffer to be aligned for its type.
double ElementAsDouble(const mxArray* array, std::size_t index) {
  const unsigned char* p = array->real.data() + index * ElementBytes(array->class_id);
  switch (array->class_id) {
    case mxDOUBLE_CLASS: { double v; std::memcpy(&v, p, sizeof v); return v; }
    case mxSINGLE_CLASS: { float v; std::memcpy(&v, p, sizeof v); return v; }
    // Logical and uint8 use one byte each, read as unsigned.
    case mxLOGICAL_CLASS:
    case mxUINT8_CLASS: return *p;
    // The byte is reinterpreted as signed, so 0xFF reads as -1.
    case mxINT8_CLASS: return static_cast<signed char>(*p);
    case mxCHAR_CLASS: { mxChar v; std::memcpy(&v, p, sizeof v); return v; }
    case mxINT16_CLASS: { std::int16_t v; std::memcpy(&v, p, sizeof v); return v; }
    case mxUINT16_CLASS: { std::uint16_t v; std::memcpy(&v, p, sizeof v); return v; }
    case mxINT32_CLASS: { std::int32_t v; std::memcpy(&v, p, sizeof v); return v; }
    case mxUINT32_CLASS: { std::uint32_t v; std::memcpy(&v, p, sizeof v); return v; }
    // Magnitudes above 2^53 may round when converted, e.g. 2^53 + 1 becomes 2^53.
    case mxINT64_CLASS: { std::int64_t v; std::memcpy(&v, p, sizeof v); return static_cast<double>(v); }
    case mxUINT64_CLASS: { std::uint64_t v; std::memcpy(&v, p, sizeof v); return static_cast<double>(v); }
    default: return 0.0;
  }
}

}  // namespace

extern "C" {

mwSize mxGetM(const mxArray* array) {
  RequireLive(array, "mxGetM");
  return array->dims[0];
}

// Columns are the product of every dimension after the first, so a 2x3x4 array reports 12 and an
// array with one dimension reports 1.
mwSize mxGetN(const mxArray* array) {
  RequireLive(array, "mxGetN");
  mwSize n = 1;
  for (std::size_t d = 1; d < array->dims.size(); ++d) {
    n *= array->dims[d];
  }
  return n;
}

mwSize mxGetNumberOfDimensions(const mxArray* array) {
  RequireLive(array, "mxGetNumberOfDimensions");
  return array->dims.size();
}

const mwSize* mxGetDimensions(const mxArray* array) {
  RequireLive(array, "mxGetDimensions");
  return array->dims.data();
}

size_t mxGetNumberOfElements(const mxArray* array) {
  RequireLive(array, "mxGetNumberOfElements");
  return ElementCount(array);
}

size_t mxGetElementSize(const mxArray* array) {
  RequireLive(array, "mxGetElementSize");
  return ElementBytes(array->class_id);
}

mxClassID mxGetClassID(const mxArray* array) {
  RequireLive(array, "mxGetClassID");
  return array->class_id;
}

// A non-empty object_class takes precedence, so an object reports its own class name rather than
// that of its class id; the string belongs to the array.
const char* mxGetClassName(const mxArray* array) {
  RequireLive(array, "mxGetClassName");
  return array->object_class.empty() ? ClassNameOf(array->class_id) : array->object_class.c_str();
}

// Matches exactly the name mxGetClassName gives, object name included; a null classname never
// matches.
bool mxIsClass(const mxArray* array, const char* classname) {
  RequireLive(array, "mxIsClass");
  return classname != nullptr && std::strcmp(mxGetClassName(array), classname) == 0;
}

bool mxIsStruct(const mxArray* array) {
  RequireLive(array, "mxIsStruct");
  return array->class_id == mxSTRUCT_CLASS;
}

bool mxIsCell(const mxArray* array) {
  RequireLive(array, "mxIsCell");
  return array->class_id == mxCELL_CLASS;
}

bool mxIsChar(const mxArray* array) {
  RequireLive(array, "mxIsChar");
  return array->class_id == mxCHAR_CLASS;
}

bool mxIsLogical(const mxArray* array) {
  RequireLive(array, "mxIsLogical");
  return array->class_id == mxLOGICAL_CLASS;
}

bool mxIsDouble(const mxArray* array) {
  RequireLive(array, "mxIsDouble");
  return array->class_id == mxDOUBLE_CLASS;
}

bool mxIsUint8(const mxArray* array) {
  RequireLive(array, "mxIsUint8");
  return array->class_id == mxUINT8_CLASS;
}

// Numeric means any class id from double through uint64 inclusive, so membership follows the
// declaration order of mxClassID.
bool mxIsNumeric(const mxArray* array) {
  RequireLive(array, "mxIsNumeric");
  return array->class_id >= mxDOUBLE_CLASS && array->class_id <= mxUINT64_CLASS;
}

bool mxIsComplex(const mxArray* array) {
  RequireLive(array, "mxIsComplex");
  return array->is_complex;
}

// Empty means zero elements, so any zero dimension, such as 0x5, makes the array empty.
bool mxIsEmpty(const mxArray* array) {
  RequireLive(array, "mxIsEmpty");
  return ElementCount(array) == 0;
}

double* mxGetPr(const mxArray* array) {
  RequireLive(array, "mxGetPr");
  // MATLAB documents mxGetPr for double arrays only, and its interleaved API refuses any other
  // class; read other classes with mxGetData.
  if (HasData(array) && array->class_id != mxDOUBLE_CLASS) {
    HostFault(std::string("mxGetPr given a ") + ClassNameOf(array->class_id) +
              " array (use mxGetData for arrays that are not double)");
  }
  // Struct and cell arrays never fault here; they give null, as do double arrays with no elements.
  // The const is cast away so a plug-in can write into the data.
  if (!HasData(array) || array->real.empty()) {
    return nullptr;
  }
  return reinterpret_cast<double*>(const_cast<unsigned char*>(array->real.data()));
}

double* mxGetPi(const mxArray* array) {
  RequireLive(array, "mxGetPi");
  if (HasData(array) && array->class_id != mxDOUBLE_CLASS) {
    HostFault(std::string("mxGetPi given a ") + ClassNameOf(array->class_id) +
              " array (it takes double arrays only)");
  }
  // The imag buffer is empty unless the array was made complex, so a real double array gives null.
  if (!HasData(array) || array->imag.empty()) {
    return nullptr;
  }
  return reinterpret_cast<double*>(const_cast<unsigned char*>(array->imag.data()));
}

// Returns the raw bytes of any class that holds data, with no class check; null for struct, cell
// or zero elements.
void* mxGetData(const mxArray* array) {
  RequireLive(array, "mxGetData");
  if (!HasData(array) || array->real.empty()) {
    return nullptr;
  }
  return const_cast<unsigned char*>(array->real.data());
}

mxLogical* mxGetLogicals(const mxArray* array) {
  RequireLive(array, "mxGetLogicals");
  // Unlike mxGetPr, a wrong class gives null instead of a fault.
  if (array->class_id != mxLOGICAL_CLASS || array->real.empty()) {
    return nullptr;
  }
  return reinterpret_cast<mxLogical*>(const_cast<unsigned char*>(array->real.data()));
}

mxChar* mxGetChars(const mxArray* array) {
  RequireLive(array, "mxGetChars");
  if (array->class_id != mxCHAR_CLASS || array->real.empty()) {
    return nullptr;
  }
  return reinterpret_cast<mxChar*>(const_cast<unsigned char*>(array->real.data()));
}

double mxGetScalar(const mxArray* array) {
  RequireLive(array, "mxGetScalar");
  // Only the first element of the real part is read; empty, struct and cell arrays give 0.0.
  if (!HasData(array) || ElementCount(array) == 0) {
    return 0.0;
  }
  return ElementAsDouble(array, 0);
}

int mxGetString(const mxArray* array, char* buffer, mwSize buflen) {
  RequireLive(array, "mxGetString");
  // buflen counts the terminator; with no buffer or no room nothing is written and 1 is returned,
  // and a non-char array gets an empty string and 1.
  if (buffer == nullptr || buflen == 0) {
    return 1;
  }
  if (array->class_id != mxCHAR_CLASS) {
    buffer[0] = '\0';
    return 1;
  }
  std::size_t count = ElementCount(array);
  // At most buflen - 1 characters are copied: with 5 characters and buflen 4, three are copied,
  // the terminator goes at index 3 and the result is 1 because the string was cut.
  std::size_t copied = count < buflen - 1 ? count : buflen - 1;
  // Characters go out in column order; those outside one byte have no single-byte form here.
  for (std::size_t i = 0; i < copied; ++i) {
    mxChar c;
    std::memcpy(&c, array->real.data() + i * sizeof c, sizeof c);
    // Character values of 256 or more become '?'.
    buffer[i] = c < 256 ? static_cast<char>(c) : '?';
  }
  buffer[copied] = '\0';
  return copied == count ? 0 : 1;
}

char* mxArrayToString(const mxArray* array) {
  RequireLive(array, "mxArrayToString");
  if (array->class_id != mxCHAR_CLASS) {
    return nullptr;
  }
  std::size_t count = ElementCount(array);
  // The buffer comes from mxCalloc, so the host tracks it and mxFree releases it; count + 1 bytes
  // always hold every character and the terminator, so the mxGetString result is not needed.
  auto* text = static_cast<char*>(mxCalloc(count + 1, 1));
  mxGetString(array, text, count + 1);
  return text;
}

}  // extern "C"
