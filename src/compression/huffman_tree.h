#pragma once
// The Huffman tree of a stream: built from symbol counts, and laid out in the
// BIOS node format, where a node reaches its children only up to 63 pairs on.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorbelle {

// A full binary tree: every node is a leaf or has two children.
struct HuffmanShape {
  struct Node {
    int32_t Child[2] = {-1, -1};  // both -1 for a leaf
    uint8_t Symbol = 0;           // a leaf's symbol
    bool IsLeaf() const { return Child[0] < 0; }
  };
  std::vector<Node> Nodes;
  int32_t Root = -1;
};

// The Huffman tree of the counts (one per symbol value): the symbols that
// occur, each at a depth that gives the fewest bits; when fewer than two
// occur, the lowest unused values are added, since the root must have two
// children.
HuffmanShape BuildHuffmanShape(std::span<const uint64_t> counts);

// The tree's bytes as a stream holds them from byte 4 on: the size byte T,
// the root, then pairs of children, (T + 1) * 2 bytes with T odd, so that
// the bit stream after it starts on a multiple of 4. Pairs are placed so
// that every node's children are at most 63 pairs after it: the pair of the
// node placed last is filled next, unless that would leave an earlier node
// unable to have its pair in reach, which is then filled first. nullopt when
// that still fails (never seen in any tree of up to 256 leaves, including
// all of one depth) or the tree has more than 256 leaves.
std::optional<std::vector<uint8_t>> LayOutHuffmanTree(const HuffmanShape& shape);

}  // namespace vorbelle
