/*
 * Picks the textures directory: the environment setting first, then the relative default if that
 * directory exists under the working directory, then a folder beside the program.
 */
#include "simulator/textures_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string TexturesPath() {
  if (const char* setting = std::getenv("ZORVIK_TEXTURES")) return setting;
  const char* kDefault = "../ode-0.5/drawstuff/textures";
  std::error_code error;
  if (fs::is_directory(kDefault, error)) return kDefault;
  // /proc/self/exe is Linux's link to the running program; if it cannot be read, the bare relative
  // "textures" is returned.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return "textures";
  return (executable.parent_path() / "textures").string();
}
