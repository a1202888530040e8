// Limits of the window layer, each with the reason for its value.
#pragma once

#include <cstddef>

namespace drawstuff {

// The ring of typed keys has 16 slots; one always stays free to tell a full ring from an empty
// one, so 15 keys can wait for the command callback at a time.
constexpr int kKeyRingSlots = 16;
constexpr int kKeysPerFrame = kKeyRingSlots - 1;

// A texture is at most 4096 x 4096 pixels: every OpenGL driver we run on takes that size, the
// textures we paint are 256 x 256 at most, and the largest file that passes (4096 x 4096 with
// two-byte samples) needs about 100 MB of pixel data, a bounded cost for a bad file.
constexpr long kMaxTextureSide = 4096;

// A key file ("-keys @FILE") is read whole before the loop starts. 64 MB holds more than ten
// million entries, far beyond any flight, and keeps a wrong file (a disk image, /dev/zero)
// from filling the memory.
constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;

// Messages quote a faulty argument or key entry up to this many characters, so a wrong
// 100 KB argument gives a readable line.
constexpr std::size_t kMaxQuotedCharacters = 40;

}  // namespace drawstuff
