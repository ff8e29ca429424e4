#include "core/board_place.h"

#include <gtest/gtest.h>

#include "support/fake_os.h"

namespace {

TEST(BasePathInDirectoryOf, TheBoardsNamesWhateverTheCommandIsCalled) {
  EXPECT_EQ(BasePathInDirectoryOf("/bbs/node2/tavik!ra"), "/bbs/node2/tavik!ra.");
  EXPECT_EQ(BasePathInDirectoryOf("/bbs/node2/tavikra"), "/bbs/node2/tavik!ra.");
  EXPECT_EQ(BasePathInDirectoryOf("C:\\RA\\TAVIK!RA.EXE"), "C:\\RA\\tavik!ra.");
  EXPECT_EQ(BasePathInDirectoryOf("/a.b/tavik"), "/a.b/tavik!ra.");
}

TEST(FindBoardBasePath, BesideTheProgramUnlessStartedFromPathWithoutOne) {
  ScopedFakeOs fake;
  const std::string bin = fake->Host("bin/"), board = fake->Host("TAVIK");
  fake->PutFile("bin/keep", "");
  fake->PutFile("TAVIK/tavik!ra.cf1", "x");
  fake->SetProgramPath(bin + "tavikra");
  // Started by its path: its own directory, cf1 or not.
  EXPECT_EQ(FindBoardBasePath().basePath, bin + "tavik!ra.");
  EXPECT_TRUE(FindBoardBasePath().isBoardDirectory);
  // From PATH, standing in the board's directory.
  fake->SetStartedFromSearchPath(board);
  EXPECT_EQ(FindBoardBasePath().basePath, board + "/tavik!ra.");
  EXPECT_TRUE(FindBoardBasePath().isBoardDirectory);
  // From PATH, standing anywhere else: not a board.
  fake->SetStartedFromSearchPath(fake->Host("bin"));
  EXPECT_FALSE(FindBoardBasePath().isBoardDirectory);
  // From PATH, a board's own program directory still wins.
  fake->SetProgramPath(board + "/tavikra");
  EXPECT_EQ(FindBoardBasePath().basePath, board + "/tavik!ra.");
  EXPECT_TRUE(FindBoardBasePath().isBoardDirectory);
}

}  // namespace
