// Huffman (types 0x24 and 0x28): the tree from byte 4 on, then the bit stream
// in 32-bit little-endian words read from bit 31 down, each code a walk from
// the root to a leaf. 4-bit symbols fill each byte low nibble first.

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "compression/huffman_tree.h"
#include "compression/stream_codecs.h"

namespace vorbelle {
namespace {

constexpr size_t kTreeAt = size_t(StreamHeaderSize);
// Byte 0 of the tree is its size byte, so the root sits at 1.
constexpr int32_t kRootAddress = 1;

// Whether every node the root reaches has its children inside the tree of
// `treeBytes` bytes. Children always lie after their node, so the walk ends.
bool TreeStaysInside(const uint8_t* tree, int32_t treeBytes) {
  // A tree has at most 256 pairs, or 512 bytes. Marking nodes as seen puts each address in
  // `pending` at most once, which keeps that array from overflowing when several nodes share
  // children.
  std::bitset<512> seen;
  std::array<int32_t, 512> pending;
  size_t count = 0;
  pending[count++] = kRootAddress;
  while (count > 0) {
    const int32_t at = pending[--count];
    // The low six bits count pairs to skip: a node at 5 with the value 3 has its children at 4 + 6
    // + 2 = 12 and 13.
    const int32_t children = (at & ~1) + (tree[at] & 0x3F) * 2 + 2;
    if (children + 1 >= treeBytes) return false;
    for (int c = 0; c < 2; ++c) {
      const int32_t child = children + c;
      // Bit 0x80 marks child 0 as a leaf and 0x40 child 1. A leaf's byte is a symbol, not a node,
      // so it is not followed.
      if ((tree[at] & (0x80 >> c)) == 0 && !seen[size_t(child)]) {
        seen.set(size_t(child));
        pending[count++] = child;
      }
    }
  }
  return true;
}

}  // namespace

template <bool kWrite>
StreamError DecodeHuffman(std::span<const uint8_t> stream, int64_t size, int symbolBits,
                          uint8_t* out, int64_t& consumed) {
  const uint8_t* const in = stream.data();
  const size_t end = stream.size();
  if (end < kTreeAt + 1) return StreamError::Truncated;
  const int32_t treeBytes = (int32_t(in[kTreeAt]) + 1) * 2;
  if (end - kTreeAt < size_t(treeBytes)) return StreamError::Truncated;
  const uint8_t* const tree = in + kTreeAt;
  // Must come before the walk below, which reads tree[child] without a bounds check.
  if (!TreeStaysInside(tree, treeBytes)) return StreamError::BadTree;

  const int64_t symbols = size * 8 / symbolBits;
  size_t at = kTreeAt + size_t(treeBytes);
  uint32_t word = 0;
  int bitsLeft = 0;
  for (int64_t s = 0; s < symbols; ++s) {
    int32_t node = kRootAddress;
    for (;;) {
      // A word is loaded only when a bit is needed, so `at` ends just after the last word used and
      // gives the exact length.
      if (bitsLeft == 0) {
        if (end - at < 4) return StreamError::Truncated;
        word = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
               uint32_t(in[at + 3]) << 24;
        at += 4;
        bitsLeft = 32;
      }
      const int bit = int(word >> 31);
      word <<= 1;
      --bitsLeft;
      const uint8_t n = tree[node];
      const int32_t child = (node & ~1) + (n & 0x3F) * 2 + 2 + bit;
      if (n & (0x80 >> bit)) {
        if constexpr (kWrite) {
          // An even 4-bit symbol assigns the whole byte and the odd one after it adds the high
          // nibble: 5 then 0xA gives 0xA5.
          if (symbolBits == 8)
            out[s] = tree[child];
          else if (s & 1)
            out[s / 2] = uint8_t(out[s / 2] | (tree[child] & 0x0F) << 4);
          else
            out[s / 2] = uint8_t(tree[child] & 0x0F);
        }
        break;
      }
      node = child;
    }
  }
  consumed = int64_t(at);
  return StreamError::None;
}

// The template's body is in this file, so both versions that compression.cpp calls are
// instantiated here.
template StreamError DecodeHuffman<true>(std::span<const uint8_t>, int64_t, int, uint8_t*,
                                         int64_t&);
template StreamError DecodeHuffman<false>(std::span<const uint8_t>, int64_t, int, uint8_t*,
                                          int64_t&);

namespace {

// Every symbol's code: the child taken at each step from the root.
void CodesOf(const HuffmanShape& shape, int32_t node, std::vector<uint8_t>& path,
             std::array<std::vector<uint8_t>, 256>& codes) {
  const HuffmanShape::Node& n = shape.Nodes[size_t(node)];
  if (n.IsLeaf()) {
    codes[n.Symbol] = path;
    return;
  }
  for (uint8_t c = 0; c < 2; ++c) {
    // One path is shared by the whole recursion; each push is undone after its subtree, and a leaf
    // stores a copy.
    path.push_back(c);
    CodesOf(shape, n.Child[c], path, codes);
    path.pop_back();
  }
}

}  // namespace

bool EncodeHuffman(std::span<const uint8_t> data, int symbolBits, std::vector<uint8_t>& stream) {
  std::vector<uint8_t> symbols;
  symbols.reserve(data.size() * size_t(8 / symbolBits));
  for (const uint8_t b : data) {
    if (symbolBits == 8) {
      symbols.push_back(b);
    } else {
      // Low nibble first, the order in which DecodeHuffman fills a byte.
      symbols.push_back(b & 0x0F);
      symbols.push_back(b >> 4);
    }
  }
  std::vector<uint64_t> counts(size_t(1) << symbolBits, 0);
  for (const uint8_t s : symbols) ++counts[s];
  // Empty data works too: the shape then gets two unused symbols, and no words follow the tree.
  const HuffmanShape shape = BuildHuffmanShape(counts);
  const std::optional<std::vector<uint8_t>> tree = LayOutHuffmanTree(shape);
  if (!tree) return false;
  stream.insert(stream.end(), tree->begin(), tree->end());

  std::array<std::vector<uint8_t>, 256> codes;
  std::vector<uint8_t> path;
  CodesOf(shape, shape.Root, path, codes);
  uint32_t word = 0;
  int filled = 0;
  auto flush = [&] {
    for (int k = 0; k < 4; ++k) stream.push_back(uint8_t(word >> (8 * k)));
    word = 0;
    filled = 0;
  };
  for (const uint8_t s : symbols) {
    for (const uint8_t bit : codes[s]) {
      // Fills from bit 31 down, as the decoder reads: the bits 1, 0, 1 alone make 0xA0000000,
      // stored as 00 00 00 A0.
      word |= uint32_t(bit) << (31 - filled);
      if (++filled == 32) flush();
    }
  }
  // The last word is padded with zero bits; when the codes end exactly on a word, nothing is
  // added.
  if (filled > 0) flush();
  return true;
}

}  // namespace vorbelle
