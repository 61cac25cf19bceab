// The Huffman tree laid out in the node format: every tree of up to 256
// leaves, the widest and the deepest included, keeps each node's children
// within its 6-bit offset, and every code leads to its own symbol.

#include "compression/huffman_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

namespace vorbelle {
namespace {

// Adds a subtree of `leaves` leaves whose symbols start at `symbol`; `split`
// says how many leaves go to child 0.
int32_t AddTree(HuffmanShape& shape, int leaves, int& symbol,
                const std::function<int(int)>& split) {
  HuffmanShape::Node node;
  if (leaves == 1) {
    node.Symbol = uint8_t(symbol++);
    shape.Nodes.push_back(node);
    return int32_t(shape.Nodes.size()) - 1;
  }
  const int left = split(leaves);
  node.Child[0] = AddTree(shape, left, symbol, split);
  node.Child[1] = AddTree(shape, leaves - left, symbol, split);
  shape.Nodes.push_back(node);
  return int32_t(shape.Nodes.size()) - 1;
}

HuffmanShape Shape(int leaves, const std::function<int(int)>& split) {
  HuffmanShape shape;
  int symbol = 0;
  shape.Root = AddTree(shape, leaves, symbol, split);
  return shape;
}

// Each symbol's path in the shape, as '0' and '1'.
void Paths(const HuffmanShape& s, int32_t n, const std::string& path,
           std::map<int, std::string>& out) {
  const auto& node = s.Nodes[size_t(n)];
  if (node.IsLeaf()) {
    out[node.Symbol] = path;
    return;
  }
  Paths(s, node.Child[0], path + "0", out);
  Paths(s, node.Child[1], path + "1", out);
}

// Each symbol's path in the laid-out bytes, walked by the format's rule.
void Walk(const std::vector<uint8_t>& tree, size_t at, const std::string& path,
          std::map<int, std::string>& out) {
  const uint8_t n = tree[at];
  const size_t children = (at & ~size_t(1)) + (n & 0x3F) * 2 + 2;
  ASSERT_LT(children + 1, tree.size()) << "a node points outside the tree";
  for (int c = 0; c < 2; ++c) {
    if (n & (0x80 >> c))
      out[tree[children + size_t(c)]] = path + char('0' + c);
    else
      Walk(tree, children + size_t(c), path + char('0' + c), out);
  }
}

void CheckLaidOut(const HuffmanShape& shape) {
  const std::optional<std::vector<uint8_t>> tree = LayOutHuffmanTree(shape);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->size(), (size_t((*tree)[0]) + 1) * 2);
  EXPECT_EQ((4 + tree->size()) % 4, 0u);
  std::map<int, std::string> want, got;
  Paths(shape, shape.Root, "", want);
  Walk(*tree, 1, "", got);
  EXPECT_EQ(got, want);
}

TEST(HuffmanTree, EveryShapeIsLaidOutWithinTheOffsets) {
  std::mt19937 rng(5);
  struct Case {
    const char* what;
    int leaves;
    std::function<int(int)> split;
  };
  const Case cases[] = {
      {"two leaves", 2, [](int) { return 1; }},
      {"256 leaves all of depth 8", 256, [](int n) { return n / 2; }},
      {"255 leaves nearly all of depth 8", 255, [](int n) { return n / 2; }},
      {"a chain of 256 leaves", 256, [](int) { return 1; }},
      {"a chain to the other side", 256, [](int n) { return n - 1; }},
      {"a third and two thirds", 256, [](int n) { return std::max(1, n / 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckLaidOut(Shape(c.leaves, c.split));
  }
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(k);
    const int leaves = 2 + int(rng() % 255);
    CheckLaidOut(Shape(leaves, [&](int n) { return 1 + int(rng() % uint32_t(n - 1)); }));
  }
}

TEST(HuffmanTree, BuiltFromCountsGivesFewerBitsToCommonerSymbols) {
  std::vector<uint64_t> counts(16, 0);
  counts[3] = 100;
  counts[7] = 10;
  counts[9] = 10;
  counts[12] = 1;
  const HuffmanShape shape = BuildHuffmanShape(counts);
  std::map<int, std::string> codes;
  Paths(shape, shape.Root, "", codes);
  ASSERT_EQ(codes.size(), 4u);
  // 1 + 10 first, then 10 + 11, then 21 + 100: one of the two tens at depth
  // 2, the other beside the one at depth 3.
  EXPECT_EQ(codes[3].size(), 1u);
  EXPECT_EQ(codes[7].size() + codes[9].size(), 5u);
  EXPECT_EQ(codes[12].size(), 3u);
  CheckLaidOut(shape);
}

TEST(HuffmanTree, FewerThanTwoSymbolsGetTheLowestUnusedOnes) {
  std::vector<uint64_t> one(256, 0);
  one[200] = 50;
  std::map<int, std::string> codes;
  HuffmanShape shape = BuildHuffmanShape(one);
  Paths(shape, shape.Root, "", codes);
  EXPECT_EQ(codes, (std::map<int, std::string>{{0, codes[0]}, {200, codes[200]}}));
  EXPECT_EQ(codes[0].size(), 1u);
  CheckLaidOut(shape);

  codes.clear();
  shape = BuildHuffmanShape(std::vector<uint64_t>(16, 0));
  Paths(shape, shape.Root, "", codes);
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_TRUE(codes.count(0) && codes.count(1));
  CheckLaidOut(shape);
}

TEST(HuffmanTree, ALeafAsRootOrTooManyLeavesIsRefused) {
  HuffmanShape leaf;
  leaf.Nodes.push_back({});
  leaf.Root = 0;
  EXPECT_FALSE(LayOutHuffmanTree(leaf));
  EXPECT_FALSE(LayOutHuffmanTree(HuffmanShape{}));
  EXPECT_FALSE(LayOutHuffmanTree(Shape(257, [](int n) { return n / 2; })));
}

}  // namespace
}  // namespace vorbelle
