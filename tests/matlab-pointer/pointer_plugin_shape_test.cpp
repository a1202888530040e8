// The built plug-ins as a host meets them: file names, entry points, what they leave to the host,
// and a class folder that works wherever it is copied.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pointer_session.h"

namespace {

// Paths of the loaded objects whose file name contains part.
std::vector<std::string> LoadedObjectsNamed(const std::string& part) {
  struct Search {
    std::string part;
    std::vector<std::string> found;
  } search{part, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find(s->part) != std::string::npos) {
          s->found.emplace_back(info->dlpi_name);
        }
        return 0;
      },
      &search);
  return search.found;
}

const char* const kMethods[] = {"pointer", "ref", "put", "struct", "copy", "free", "eq", "ne"};

TEST(PointerPlugins, EachMethodExportsOnlyItsEntryPointsAndLeavesTheMexApiToTheHost) {
  for (const char* method : kMethods) {
    SCOPED_TRACE(method);
    std::string path = std::string(POINTER_CLASS_DIR) + "/" + method + ".mexa64";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "mexFunction"), nullptr);
    EXPECT_NE(dlsym(library, "mexVersion"), nullptr);
    // The plug-in and its own dependencies neither define nor bring the host's functions, and
    // keep the shared routines to themselves.
    for (const char* hidden : {"mxCreateStructMatrix", "mexErrMsgTxt", "mexCallMATLAB",
                               "RegisterObject", "GetPointerData", "SetPointerData"}) {
      void* symbol = dlsym(library, hidden);
      Dl_info info{};
      bool from_plugin = symbol != nullptr && dladdr(symbol, &info) != 0 &&
                        std::string(info.dli_fname).find("@pointer") != std::string::npos;
      EXPECT_FALSE(from_plugin) << hidden << " comes from the plug-in folder";
    }
    dlclose(library);
  }
}

TEST(PointerPlugins, EachMethodGivesTheVersionText) {
  MexClassFolder folder = OpenClassFolder(POINTER_CLASS_DIR);
  for (const char* method : kMethods) {
    EXPECT_EQ(MexVersionOf(folder, method), "MATLAB R14 native") << method;
  }
  ClearClassFolder(folder);
}

TEST(PointerPlugins, ClassFolderWorksAfterBeingCopiedElsewhere) {
  namespace fs = std::filesystem;
  fs::path copy = fs::temp_directory_path() / ("pointer-copy-" + std::to_string(::getpid())) / "@pointer";
  fs::create_directories(copy);
  for (const auto& entry : fs::directory_iterator(POINTER_CLASS_DIR)) {
    fs::copy_file(entry.path(), copy / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  MexClassFolder folder = OpenClassFolder(copy.string());
  MexCallResult made = CallMexMethod(folder, "pointer", 1, {});
  ASSERT_TRUE(made.ok) << made.error;
  // The record library was found beside the copied plug-ins, through their RPATH $ORIGIN.
  std::vector<std::string> records = LoadedObjectsNamed("libpointer_record.so");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(fs::path(records[0]).parent_path(), copy);
  mxArray* zero = mxCreateDoubleScalar(0.0);
  MexCallResult is_null = CallMexMethod(folder, "eq", 1, {made.outputs[0], zero});
  ASSERT_TRUE(is_null.ok) << is_null.error;
  EXPECT_TRUE(mxGetLogicals(is_null.outputs[0])[0]);
  for (mxArray* value : {made.outputs[0], is_null.outputs[0], zero}) {
    mxDestroyArray(value);
  }
  ClearClassFolder(folder);
  fs::remove_all(copy.parent_path());
}

}  // namespace
