/*
 * Creates a unique folder with mkdtemp under the temporary directory, leaving the path empty on
 * failure, and deletes it recursively on destruction.
 */
#include "tests/batch/temporary_folder.h"

#include <stdlib.h>

#include <string>

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-batch-XXXXXX").string();
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
