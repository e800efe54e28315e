/*
 * Checks removing a key from the settings text, telling sections apart by exact case, and listing
 * section names. The functions work on the text as a whole and hand back a changed copy, so the
 * tests compare complete texts, down to line ends and blank lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/profile_text.h"

namespace quarvelin {
namespace {

struct RemovalCase {
  const char* why;
  std::string text;
  std::string expected;  // without "Hidden" of section "Drive /a"
};

// The header goes only when nothing but blank lines is left under it; a comment or another key,
// even a second "Hidden", keeps it. Blank lines themselves are never removed, which is why two of
// them remain before [B] in the third case.
TEST(WithoutProfileKey, RemovesOnlyTheKeysLineAndAnEmptiedHeader) {
  const RemovalCase cases[] = {
      {"other keys stay", "[Drive /a]\nWarning Level=95\nHidden=1\n[B]\nX=1\n",
       "[Drive /a]\nWarning Level=95\n[B]\nX=1\n"},
      {"emptied section loses its header", "[Options]\nDetails=1\n[Drive /a]\nHidden=1\n[B]\n",
       "[Options]\nDetails=1\n[B]\n"},
      {"blank lines around the key do not count as content", "[Drive /a]\n\nHidden=1\n\n[B]\n", "\n\n[B]\n"},
      {"a comment keeps the section", "[Drive /a]\n; mine\nHidden=1\n", "[Drive /a]\n; mine\n"},
      {"CRLF and no line end at the end", "[X]\r\nY=1\r\n[Drive /a]\r\nZ=2\r\nHidden=1",
       "[X]\r\nY=1\r\n[Drive /a]\r\nZ=2\r\n"},
      {"only the first of two keys", "[Drive /a]\nHidden=1\nHidden=2\n", "[Drive /a]\nHidden=2\n"},
      {"key missing: unchanged", "[Drive /a]\nWarning Level=5\n", "[Drive /a]\nWarning Level=5\n"},
      {"section missing: unchanged", "[Drive /b]\nHidden=1\n", "[Drive /b]\nHidden=1\n"},
      {"the same key of another section stays", "[Drive /b]\nHidden=1\n[Drive /a]\nHidden=1\nX=1\n",
       "[Drive /b]\nHidden=1\n[Drive /a]\nX=1\n"},
      {"a byte-order mark stays", "\xEF\xBB\xBF[Drive /a]\nHidden=1\n", "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutProfileKey(c.text, "Drive /a", "Hidden"), c.expected) << c.why;
}

TEST(SectionCase, ExactMatchTellsPathsThatDifferInCaseApart) {
  const std::string text = "[Drive /mnt/Data]\nHidden=1\n[Drive /mnt/data]\nHidden=2\n";
  EXPECT_EQ(FindProfileValue(text, "Drive /mnt/data", "Hidden"), "1");  // the profile rule: first, any case
  // kExact applies to the section name only: the key is asked for as "hidden" and still matches
  // "Hidden". Linux paths need this, as /mnt/Data and /mnt/data can be two drives.
  EXPECT_EQ(FindProfileValue(text, "Drive /mnt/data", "hidden", SectionCase::kExact), "2");
  EXPECT_EQ(FindProfileValue(text, "Drive /MNT/data", "Hidden", SectionCase::kExact), std::nullopt);
  EXPECT_EQ(WithProfileValue(text, "Drive /mnt/data", "Hidden", "0", SectionCase::kExact),
            "[Drive /mnt/Data]\nHidden=1\n[Drive /mnt/data]\nHidden=0\n");
  EXPECT_EQ(WithoutProfileKey(text, "Drive /mnt/data", "Hidden", SectionCase::kExact), "[Drive /mnt/Data]\nHidden=1\n");
}

// A repeated header is listed again, and one without "]" still counts. A bracket after ";" or
// inside a value starts no section.
TEST(ProfileSectionNames, ListsEveryHeaderInOrder) {
  const std::string text = "\xEF\xBB\xBF[Options]\nA=1\n  [ Drive /a ]  \n;[Not]\nB=[x]\n[Drive UUID=1\n[Options]\n";
  const std::vector<std::string_view> expected = {"Options", "Drive /a", "Drive UUID=1", "Options"};
  EXPECT_EQ(ProfileSectionNames(text), expected);
  EXPECT_TRUE(ProfileSectionNames("").empty());
}

}  // namespace
}  // namespace quarvelin
