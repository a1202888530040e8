// The key ring and the key scripts of "-keys".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_ring.h"
#include "key_script.h"

namespace drawstuff {
namespace {

TEST(KeyRing, HoldsFifteenKeysInOrderAndDropsTheRest) {
  KeyRing ring;
  // PushKey returns true for the first 15 keys and false after that, and a refused key is dropped
  // rather than written over an older one.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PushKey(&ring, 'a' + i), i < 15) << "key " << i;
  EXPECT_EQ(CountKeys(ring), 15);
  std::string taken;
  int key = 0;
  while (PopKey(&key, &ring)) taken += static_cast<char>(key);
  EXPECT_EQ(taken, "abcdefghijklmno");
}

// Fifty keys pass through the 15-slot ring in rounds of ten, each round emptied before the next,
// so the read and write positions wrap several times.
TEST(KeyRing, KeepsWorkingAfterWrappingAround) {
  KeyRing ring;
  std::string taken;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(PushKey(&ring, '0' + i));
    int key = 0;
    while (PopKey(&key, &ring)) taken += static_cast<char>(key);
  }
  std::string expected;
  for (int round = 0; round < 5; ++round) expected += "0123456789";
  EXPECT_EQ(taken, expected);
}

struct ScriptCase {
  const char* text;
  std::vector<std::pair<long long, char>> expected;
};

class ValidKeyScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ValidKeyScript, TypesEachKeyAtItsFrame) {
  std::vector<ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(&keys, &error, GetParam().text)) << error;
  std::vector<std::pair<long long, char>> got;
  for (const ScriptedKey& k : keys) got.emplace_back(k.frame, static_cast<char>(k.key));
  EXPECT_EQ(got, GetParam().expected);
}

// The key is the single character after the first colon, so commas and colons can be keys; entries
// come out sorted by frame, same-frame keys in script order; newlines, CRLF and blank lines also
// separate entries.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ValidKeyScript,
    ::testing::Values(ScriptCase{"0:.,40:m,60:x", {{0, '.'}, {40, 'm'}, {60, 'x'}}},
                      ScriptCase{"5:,,6::", {{5, ','}, {6, ':'}}},
                      ScriptCase{"3: ,3:a", {{3, ' '}, {3, 'a'}}},
                      ScriptCase{"9:b,2:a,9:c", {{2, 'a'}, {9, 'b'}, {9, 'c'}}},
                      ScriptCase{"1:x\n2:y\r\n\n3:z\n", {{1, 'x'}, {2, 'y'}, {3, 'z'}}},
                      ScriptCase{"\n0:,\n", {{0, ','}}}));

class MalformedKeyScript : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedKeyScript, IsRefusedWithAReason) {
  std::vector<ScriptedKey> keys;
  std::string error;
  EXPECT_FALSE(ParseKeyScript(&keys, &error, GetParam()));
  EXPECT_FALSE(error.empty());
  // A refused script leaves no keys behind.
  EXPECT_TRUE(keys.empty());
}

// Refused: a frame that is missing, not a number, negative or too large; no colon or no key; two
// keys; an empty entry between or after commas; a tab or DEL as the key.
INSTANTIATE_TEST_SUITE_P(Scripts, MalformedKeyScript,
                         ::testing::Values("x:1", "5", "5:", "5:ab", "-1:a", "1:a,", "1:a,,2:b", "1;a",
                                           "99999999999999999999:a", "1:\t", "1:\x7f", ":a"));

}  // namespace
}  // namespace drawstuff
