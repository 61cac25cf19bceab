#include "editor/tile_undo.h"

#include <gtest/gtest.h>

namespace vorbelle {
namespace {

// An entry told apart from the others by its offset.
TTileUndoEntry Entry(int32_t offset) {
  TTileUndoEntry e;
  e.Offset = offset;
  e.Length = 16;
  e.Format = tfGameBoy;
  e.Bytes[0] = uint8_t(offset);
  e.Bytes[15] = uint8_t(offset ^ 0xFF);
  return e;
}

TEST(TileUndoStack, KeepsTheNewestSixtyFourNewestFirst) {
  struct Case {
    int pushes;
    int count;        // UndoCount afterwards
    int32_t newest;   // offset of entry 0
    int32_t oldest;   // offset of entry count-1
  };
  const Case cases[] = {
      {1, 1, 1, 1},
      {2, 2, 2, 1},
      {64, 64, 64, 1},
      {65, 64, 65, 2},  // the first commit falls off
      {130, 64, 130, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushes);
    TTileUndoStack stack;
    for (int i = 1; i <= c.pushes; ++i) stack.Push(Entry(i));
    ASSERT_EQ(stack.UndoCount, c.count);
    EXPECT_EQ(stack.UndoStack[0].Offset, c.newest);
    EXPECT_EQ(stack.UndoStack[size_t(c.count - 1)].Offset, c.oldest);
    EXPECT_EQ(stack.UndoStack[0].Bytes[0], uint8_t(c.newest));
    EXPECT_EQ(stack.UndoStack[0].Bytes[15], uint8_t(c.newest ^ 0xFF));
  }
}

TEST(TileUndoStack, PopsNewestFirstAndStopsWhenEmpty) {
  TTileUndoStack stack;
  for (int i = 1; i <= 65; ++i) stack.Push(Entry(i));
  for (int expected = 65; expected >= 2; --expected) {
    ASSERT_EQ(stack.UndoStack[0].Offset, expected);
    stack.Pop();
  }
  EXPECT_EQ(stack.UndoCount, 0);
  stack.Pop();
  EXPECT_EQ(stack.UndoCount, 0);
  // Pushing again after emptying starts a fresh history.
  stack.Push(Entry(7));
  EXPECT_EQ(stack.UndoCount, 1);
  EXPECT_EQ(stack.UndoStack[0].Offset, 7);
}

}  // namespace
}  // namespace vorbelle
