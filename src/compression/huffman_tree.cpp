#include "compression/huffman_tree.h"

#include <algorithm>
#include <queue>
#include <tuple>

namespace vorbelle {
namespace {

// A node's children pair may be at most this many pairs after the node's own.
constexpr int32_t kMaxPairStep = 64;
constexpr int32_t kMaxPairs = 256;  // the size byte counts at most 256 pairs

}  // namespace

HuffmanShape BuildHuffmanShape(std::span<const uint64_t> counts) {
  HuffmanShape shape;
  // (weight, order made, node): the order keeps equal weights deterministic.
  using Entry = std::tuple<uint64_t, int32_t, int32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  auto addLeaf = [&](size_t symbol, uint64_t weight) {
    HuffmanShape::Node leaf;
    leaf.Symbol = uint8_t(symbol);
    shape.Nodes.push_back(leaf);
    const int32_t id = int32_t(shape.Nodes.size()) - 1;
    queue.push({weight, id, id});
  };
  for (size_t s = 0; s < counts.size(); ++s)
    if (counts[s] > 0) addLeaf(s, counts[s]);
  for (size_t s = 0; s < counts.size() && queue.size() < 2; ++s)
    if (counts[s] == 0) addLeaf(s, 0);
  while (queue.size() > 1) {
    const auto [w0, o0, a] = queue.top();
    queue.pop();
    const auto [w1, o1, b] = queue.top();
    queue.pop();
    HuffmanShape::Node node;
    node.Child[0] = a;
    node.Child[1] = b;
    shape.Nodes.push_back(node);
    const int32_t id = int32_t(shape.Nodes.size()) - 1;
    queue.push({w0 + w1, id, id});
  }
  shape.Root = queue.empty() ? -1 : std::get<2>(queue.top());
  return shape;
}

std::optional<std::vector<uint8_t>> LayOutHuffmanTree(const HuffmanShape& shape) {
  if (shape.Root < 0 || shape.Nodes[size_t(shape.Root)].IsLeaf()) return std::nullopt;
  const int32_t internal = int32_t(std::count_if(shape.Nodes.begin(), shape.Nodes.end(),
                                                 [](const auto& n) { return !n.IsLeaf(); }));
  // Pair 0 holds the size byte and the root; every internal node then has one
  // pair for its children.
  const int32_t pairs = 1 + internal;
  if (pairs > kMaxPairs) return std::nullopt;
  const int32_t paddedPairs = (pairs + 1) / 2 * 2;
  std::vector<uint8_t> tree(size_t(paddedPairs) * 2, 0);
  tree[0] = uint8_t(paddedPairs - 1);

  // An internal node that has its place (byte address) but not yet its pair.
  struct Waiting {
    int32_t Node;
    int32_t Address;
    int32_t Deadline;  // the last pair its children may take
  };
  std::vector<Waiting> waiting = {{shape.Root, 1, kMaxPairStep}};
  std::vector<int32_t> deadlines;
  // Whether every node still waiting, all but `skip`, can have its pair in
  // reach from pair `first` on, earliest deadline first.
  auto allInReach = [&](size_t skip, int32_t first) {
    deadlines.clear();
    for (size_t i = 0; i < waiting.size(); ++i)
      if (i != skip) deadlines.push_back(waiting[i].Deadline);
    std::sort(deadlines.begin(), deadlines.end());
    for (size_t k = 0; k < deadlines.size(); ++k)
      if (deadlines[k] < first + int32_t(k)) return false;
    return true;
  };
  for (int32_t pair = 1; !waiting.empty(); ++pair) {
    size_t pick = waiting.size() - 1;
    if (!allInReach(pick, pair + 1))
      pick = size_t(std::min_element(waiting.begin(), waiting.end(),
                                     [](const Waiting& a, const Waiting& b) {
                                       return a.Deadline < b.Deadline;
                                     }) -
                    waiting.begin());
    const Waiting w = waiting[pick];
    if (w.Deadline < pair) return std::nullopt;
    waiting.erase(waiting.begin() + std::ptrdiff_t(pick));
    const HuffmanShape::Node& node = shape.Nodes[size_t(w.Node)];
    uint8_t byte = uint8_t(pair - w.Address / 2 - 1);
    for (int c = 0; c < 2; ++c) {
      const HuffmanShape::Node& child = shape.Nodes[size_t(node.Child[c])];
      const int32_t address = pair * 2 + c;
      if (child.IsLeaf()) {
        byte = uint8_t(byte | (c == 0 ? 0x80 : 0x40));
        tree[size_t(address)] = child.Symbol;
      } else {
        waiting.push_back({node.Child[c], address, pair + kMaxPairStep});
      }
    }
    tree[size_t(w.Address)] = byte;
  }
  return tree;
}

}  // namespace vorbelle
