#include "screen/menu_layout.h"

#include <gtest/gtest.h>

#include <array>

#include "screen/screen_decl.h"

namespace lenslog {
namespace {

std::vector<MenuItemPlace> Items(std::initializer_list<std::array<int, 3>> places) {
  std::vector<MenuItemPlace> items;
  for (const auto& [row, col, width] : places) items.push_back(MenuItemPlace{0, row, col, width});
  return items;
}

TEST(MenuLayoutTest, OverlappingColumnsGoUpAndDownNearestRowFirst) {
  // Two items on row 5; below them one that overlaps both, and one further
  // down that overlaps only the right one.
  auto items = Items({{5, 10, 10}, {5, 30, 10}, {7, 15, 20}, {9, 35, 5}});
  ComputeNeighbours(items, 0);
  EXPECT_EQ(items[0].down, 2);
  EXPECT_EQ(items[1].down, 2);  // row 7 comes before row 9
  EXPECT_EQ(items[2].up, 0);    // equally near rows: the nearer column, 15 - 10
  EXPECT_EQ(items[0].right, 1);
  EXPECT_EQ(items[1].right, 0);  // the same row wraps
  EXPECT_EQ(items[3].up, 1);
  EXPECT_EQ(items[3].down, -1);  // nothing below, no wrap
}

TEST(MenuLayoutTest, WrapSearchesTheOtherEnd) {
  auto items = Items({{9, 27, 24}, {10, 27, 24}, {18, 27, 23}});
  ComputeNeighbours(items, kWrap);
  EXPECT_EQ(items[2].down, 0);
  EXPECT_EQ(items[0].up, 2);
  EXPECT_EQ(items[0].right, 1);  // alone on its row: the nearest of all
  EXPECT_EQ(items[2].left, 1);
}

TEST(MenuLayoutTest, FarItemsCountOnlyAsTheLastResortSideways) {
  // 24 rows and 79 columns apart: the distance (76 squared plus 79 squared)
  // is beyond 9999.
  auto items = Items({{1, 1, 5}, {25, 80, 1}});
  ComputeNeighbours(items, 0);
  EXPECT_EQ(items[0].down, -1);
  EXPECT_EQ(items[1].up, -1);
  EXPECT_EQ(items[0].right, 1);
  EXPECT_EQ(items[1].left, 0);
}

}  // namespace
}  // namespace lenslog
