// Bringing over the data of the application's former identifier.
#pragma once

#include <filesystem>

namespace tickwell::storage {

// The former identifier's data directory, beside the current one.
inline constexpr const char* kLegacyDirectoryName = "com.qwelt.tickwell";

// When the data directory has no database yet and the legacy directory has one,
// copies the database, its -wal and -shm files and the backup files. Each copy
// stands alone and its failure is ignored; the legacy directory is only read.
void carry_over_legacy(const std::filesystem::path& data_dir) noexcept;

}  // namespace tickwell::storage
