#include "run/platform_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "run/platform.h"

namespace scnturn::platform {
namespace {

// What an older system's runtime makes of a command line through its code
// page: look-alikes for the characters the code page lacks.
TEST(WindowsArguments, ACharacterTheCodePageLacksIsFound) {
  const wchar_t* wide[] = {L"scnturn", L"evil\uFF3Cx.SC1", L"30", L"A\uFF0FT.SC1", L"sc\u00E9ne.sc1"};
  const struct {
    unsigned code_page;
    const char* argv[5];
    int changed;
  } cases[] = {
      // Code page 1252 has no full-width characters: '＼' arrives as '\'.
      {1252, {"scnturn", "evil\\x.SC1", "30", "A/T.SC1", "sc\xE9ne.sc1"}, 1},
      {1252, {"scnturn", "ok.SC1", "30", "A/T.SC1", "sc\xE9ne.sc1"}, 1},
      // UTF-8 holds every character: nothing to compare.
      {CP_UTF8, {"scnturn", "evil\\x.SC1", "30", "A/T.SC1", "x"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(first_changed_argument(c.code_page, 5, c.argv, 5, wide), c.changed);
  const wchar_t* plain[] = {L"scnturn", L"AIRPORT.SC1", L"30", L"sc\u00E9ne.sc1"};
  const char* same[] = {"scnturn", "AIRPORT.SC1", "30", "sc\xE9ne.sc1"};
  EXPECT_EQ(first_changed_argument(1252, 4, same, 4, plain), 0);
  const char* full_width_second[] = {"scnturn", "AIRPORT.SC1", "30", "sc?ne.sc1"};
  EXPECT_EQ(first_changed_argument(1252, 4, full_width_second, 4, plain), 3);
  EXPECT_EQ(first_changed_argument(437, 4, same, 4, plain), 3);  // é is another byte there
}

TEST(WindowsNames, DeviceNamesInAnyCaseWithAnyExtension) {
  for (const char* name : {"CON", "con.sc1", "AUX.SC1", "Nul.DY1", "PRN.x.y", "COM1.SC1", "lpt9",
                           "sub\\CON.SC1", "C:NUL.SC1", "NUL .SC1", "a/aux.sc1"})
    EXPECT_TRUE(is_device_name(name)) << name;
  for (const char* name :
       {"CONS.SC1", "COM0.SC1", "COM10.SC1", "AUX@.SC1", "XCON.SC1", "CON\\A.SC1", "", "LPT"})
    EXPECT_FALSE(is_device_name(name)) << name;
}

// A ':' after the drive names a stream of another file on NTFS, which no
// folder lists: no output is made under such a name.
TEST(WindowsNames, AColonInTheOwnNameIsAStreamAndNoOutput) {
  for (const char* name : {"ab:c@.SC1", "sub\\s:t@.SC1", "C:\\x\\a:b.svg", "d/e:f", "C:x:y"})
    EXPECT_EQ(check_output_name(name), kStreamName) << name;
  for (const char* name : {"C:A@.SC1", "C:\\x\\A@.SC1", "s:t@.SC1", "A@.SC1", "a:b/c@.SC1"})
    EXPECT_EQ(check_output_name(name), 0) << name;
  TemporaryFile file;
  EXPECT_EQ(create_temporary("ab:c@.SC1", file), kStreamName);
  EXPECT_EQ(file.fd, -1);
  EXPECT_STRNE(error_text(kStreamName), error_text(0));
}

// A folder typed with '/' gets '/', one typed with '\\' or none gets '\\'.
TEST(WindowsNames, AFolderIsJoinedWithTheSeparatorItWasTypedWith) {
  const struct {
    const char* folder;
    char separator;
  } cases[] = {{"lib", '\\'},       {"lib/a", '/'}, {"C:\\lib/a", '/'},
               {"C:/lib\\a", '\\'}, {"C:", '\\'},   {"", '\\'}};
  for (const auto& c : cases) EXPECT_EQ(separator_for(c.folder), c.separator) << c.folder;
}

// The console handler removes the temporary output while it is still open.
TEST(WindowsTemporary, TheOpenTemporaryFileCanBeDeleted) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  std::string output =
      std::string(folder) + "scnturn-share-" + std::to_string(GetCurrentProcessId()) + "@.SC1";
  TemporaryFile file;
  ASSERT_EQ(create_temporary(output.c_str(), file), 0);
  static const uint8_t kBytes[] = {1, 2, 3};
  ASSERT_EQ(write_temporary(file, kBytes, 3), 0);
  EXPECT_NE(DeleteFileA(file.path), 0) << GetLastError();
  discard_temporary(file);
  EXPECT_EQ(GetFileAttributesA(file.path), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace scnturn::platform
