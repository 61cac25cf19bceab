#pragma once
// Codecs of the compression streams written for the tests alone, straight
// from the format's description and as plainly as possible, to check the
// program's codecs against: a decoder of every type and simple encoders.

#include <cstdint>
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <optional>
#include <vector>

namespace vorbelle::test {

using Bytes = std::vector<uint8_t>;

struct ReferenceDecode {
  Bytes Out;
  size_t Used = 0;              // bytes of the stream read, header included
  int SmallestDistance = 9999;  // LZ77: the shortest back-reference seen
};

inline uint32_t HeaderSize(const Bytes& s) { return s[1] | s[2] << 8 | s[3] << 16; }

inline Bytes Header(uint8_t type, size_t size) {
  return {type, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16)};
}

// Decodes any stream; nullopt for any fault the description names.
inline std::optional<ReferenceDecode> ReferenceDecodeStream(const Bytes& s) {
  if (s.size() < 4) return std::nullopt;
  const size_t size = HeaderSize(s);
  ReferenceDecode r;
  size_t i = 4;
  auto next = [&](uint8_t& b) {
    if (i >= s.size()) return false;
    b = s[i++];
    return true;
  };
  switch (s[0]) {
    case 0x10:
      while (r.Out.size() < size) {
        uint8_t flag;
        if (!next(flag)) return std::nullopt;
        for (int item = 0; item < 8 && r.Out.size() < size; ++item) {
          const bool reference = (flag & (0x80 >> item)) != 0;
          uint8_t b0, b1;
          if (!next(b0)) return std::nullopt;
          if (!reference) {
            r.Out.push_back(b0);
            continue;
          }
          if (!next(b1)) return std::nullopt;
          const size_t length = (b0 >> 4) + 3;
          const size_t distance = (size_t(b0 & 0x0F) << 8 | b1) + 1;
          if (distance > r.Out.size()) return std::nullopt;
          if (int(distance) < r.SmallestDistance) r.SmallestDistance = int(distance);
          for (size_t k = 0; k < length && r.Out.size() < size; ++k)
            r.Out.push_back(r.Out[r.Out.size() - distance]);
        }
      }
      break;
    case 0x30:
      while (r.Out.size() < size) {
        uint8_t flag, b;
        if (!next(flag)) return std::nullopt;
        if (flag & 0x80) {
          if (!next(b)) return std::nullopt;
          for (int k = 0; k < (flag & 0x7F) + 3 && r.Out.size() < size; ++k) r.Out.push_back(b);
        } else {
          for (int k = 0; k < (flag & 0x7F) + 1 && r.Out.size() < size; ++k) {
            if (!next(b)) return std::nullopt;
            r.Out.push_back(b);
          }
        }
      }
      break;
    case 0x24:
    case 0x28: {
      const int bits = s[0] & 0x0F;
      if (s.size() < 5) return std::nullopt;
      const size_t treeSize = (size_t(s[4]) + 1) * 2;
      if (s.size() < 4 + treeSize) return std::nullopt;
      auto tree = [&](size_t address) { return s[4 + address]; };
      i = 4 + treeSize;
      std::vector<int> symbols;
      uint32_t word = 0;
      int left = 0;
      while (symbols.size() * size_t(bits) < size * 8) {
        size_t node = 1;
        for (;;) {
          if (left == 0) {
            if (i + 4 > s.size()) return std::nullopt;
            word = s[i] | s[i + 1] << 8 | s[i + 2] << 16 | uint32_t(s[i + 3]) << 24;
            i += 4;
            left = 32;
          }
          const int bit = int(word >> (left - 1) & 1);
          --left;
          const size_t child = (node & ~size_t(1)) + (tree(node) & 0x3F) * 2 + 2 + size_t(bit);
          if (child >= treeSize) return std::nullopt;
          const bool leaf = bit == 0 ? (tree(node) & 0x80) != 0 : (tree(node) & 0x40) != 0;
          if (leaf) {
            symbols.push_back(bits == 4 ? tree(child) & 0x0F : tree(child));
            break;
          }
          node = child;
        }
      }
      if (bits == 8)
        r.Out.assign(symbols.begin(), symbols.end());
      else
        for (size_t k = 0; k < symbols.size(); k += 2)
          r.Out.push_back(uint8_t(symbols[k] | symbols[k + 1] << 4));
      break;
    }
    case 0x81:
      if (s.size() < 4 + size) return std::nullopt;
      for (size_t k = 0; k < size; ++k)
        r.Out.push_back(uint8_t((k == 0 ? 0 : r.Out[k - 1]) + s[4 + k]));
      i = 4 + size;
      break;
    case 0x82:
      if (size % 2 != 0 || s.size() < 4 + size) return std::nullopt;
      for (size_t k = 0; k < size; k += 2) {
        const int before = k == 0 ? 0 : r.Out[k - 2] | r.Out[k - 1] << 8;
        const int unit = (before + (s[4 + k] | s[5 + k] << 8)) & 0xFFFF;
        r.Out.push_back(uint8_t(unit));
        r.Out.push_back(uint8_t(unit >> 8));
      }
      i = 4 + size;
      break;
    default: return std::nullopt;
  }
  r.Used = i;
  return r;
}

// LZ77 taking at each position the longest match found by trying every
// distance from 2 to 4096 (the first one found of that length), else a literal.
inline Bytes GreedyLz77(const Bytes& data) {
  Bytes s = Header(0x10, data.size());
  size_t flagAt = 0;
  int item = 0;
  for (size_t i = 0; i < data.size();) {
    if (item == 0) {
      flagAt = s.size();
      s.push_back(0);
    }
    size_t bestLength = 0, bestDistance = 0;
    for (size_t d = 2; d <= 4096 && d <= i; ++d) {
      size_t l = 0;
      while (l < 18 && i + l < data.size() && data[i + l] == data[i + l - d]) ++l;
      if (l > bestLength) {
        bestLength = l;
        bestDistance = d;
      }
    }
    if (bestLength >= 3) {
      s[flagAt] = uint8_t(s[flagAt] | 0x80 >> item);
      s.push_back(uint8_t((bestLength - 3) << 4 | (bestDistance - 1) >> 8));
      s.push_back(uint8_t(bestDistance - 1));
      i += bestLength;
    } else {
      s.push_back(data[i++]);
    }
    item = (item + 1) % 8;
  }
  return s;
}

// LZ77 of literals only, as a careless packer may leave it: any stream of
// data of the same size fits in its room.
inline Bytes LiteralLz77(const Bytes& data) {
  Bytes s = Header(0x10, data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 8 == 0) s.push_back(0);
    s.push_back(data[i]);
  }
  return s;
}

// The fewest bytes any LZ77 stream of the data without distance 1 can have,
// by trying every literal and every reference of every length and distance
// at every position, counting each flag byte. Slow: for short data only.
inline size_t FewestLz77Bytes(const Bytes& data) {
  const size_t n = data.size();
  // best[i][k]: bytes for data[i..] with k items already in the flag byte.
  std::vector<std::array<size_t, 8>> best(n + 1);
  best[n].fill(0);
  for (size_t i = n; i-- > 0;) {
    for (int k = 0; k < 8; ++k) {
      const size_t flag = k == 0 ? 1 : 0;
      const int next = (k + 1) % 8;
      size_t b = flag + 1 + best[i + 1][size_t(next)];
      for (size_t d = 2; d <= 4096 && d <= i; ++d)
        for (size_t l = 3; l <= 18 && i + l <= n; ++l) {
          bool same = true;
          for (size_t m = 0; m < l && same; ++m) same = data[i + m] == data[i + m - d];
          if (same) b = std::min(b, flag + 2 + best[i + l][size_t(next)]);
        }
      best[i][size_t(k)] = b;
    }
  }
  return 4 + best[0][0];
}

// Run-length taking every run of 3 or more as runs of at most 130, all else
// as groups of at most 128 literals.
inline Bytes GreedyRunLength(const Bytes& data) {
  Bytes s = Header(0x30, data.size());
  Bytes literals;
  auto flushLiterals = [&] {
    for (size_t k = 0; k < literals.size(); k += 128) {
      const size_t n = std::min<size_t>(128, literals.size() - k);
      s.push_back(uint8_t(n - 1));
      s.insert(s.end(), literals.begin() + long(k), literals.begin() + long(k + n));
    }
    literals.clear();
  };
  for (size_t i = 0; i < data.size();) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 130) ++run;
    if (run >= 3) {
      flushLiterals();
      s.push_back(uint8_t(0x80 | (run - 3)));
      s.push_back(data[i]);
    } else {
      literals.insert(literals.end(), data.begin() + long(i), data.begin() + long(i + run));
    }
    i += run;
  }
  flushLiterals();
  return s;
}

// Writes codes (a string of '0' and '1' per symbol) as the bit stream.
inline void AppendBits(Bytes& s, const std::vector<std::string>& codes) {
  std::string all;
  for (const std::string& c : codes) all += c;
  while (all.size() % 32 != 0) all += '0';
  for (size_t w = 0; w < all.size(); w += 32) {
    uint32_t word = 0;
    for (size_t b = 0; b < 32; ++b) word = word << 1 | uint32_t(all[w + b] == '1');
    for (int k = 0; k < 4; ++k) s.push_back(uint8_t(word >> (8 * k)));
  }
}

// Huffman of 4-bit symbols with a fixed tree of all 16 symbols, four bits
// each: symbol v's code is v in binary, highest bit first.
inline Bytes FlatHuffman4(const Bytes& data) {
  Bytes s = Header(0x24, data.size());
  // 15 internal nodes numbered breadth-first (node k's children are nodes
  // 2k + 1 and 2k + 2) need 16 pairs: pair 0 (size, root), then pair k + 1
  // for node k's children. So node k sits at byte k + 1, and nodes 7..14
  // have the leaves, in order.
  Bytes tree(32, 0);
  tree[0] = 15;
  for (int k = 0; k < 15; ++k) {
    const int address = k + 1;
    const int children = k + 1;
    const bool leaves = k >= 7;
    tree[size_t(address)] = uint8_t((children - address / 2 - 1) | (leaves ? 0xC0 : 0));
    if (leaves) {
      tree[size_t(children * 2)] = uint8_t((k - 7) * 2);
      tree[size_t(children * 2 + 1)] = uint8_t((k - 7) * 2 + 1);
    }
  }
  s.insert(s.end(), tree.begin(), tree.end());
  std::vector<std::string> codes;
  for (const uint8_t b : data)
    for (const int v : {b & 0x0F, b >> 4}) {
      std::string c;
      for (int bit = 3; bit >= 0; --bit) c += (v >> bit & 1) ? '1' : '0';
      codes.push_back(c);
    }
  AppendBits(s, codes);
  return s;
}

// Huffman of 8-bit symbols with a chain: the k-th distinct symbol (in order
// of value) has the code of k ones and a zero, the last one k ones.
inline Bytes ChainHuffman8(const Bytes& data) {
  Bytes s = Header(0x28, data.size());
  std::map<uint8_t, size_t> rank;
  for (const uint8_t b : data) rank[b] = 0;
  for (uint8_t extra = 0; rank.size() < 2; ++extra) rank[extra] = 0;
  size_t n = 0;
  for (auto& [symbol, k] : rank) k = n++;
  // Node j (j = 0..n-2) sits at pair j, slot 1 (the root is node 0); its
  // children are pair j + 1: slot 0 the j-th symbol, slot 1 node j + 1 or,
  // for the last node, the last symbol.
  const size_t pairs = n;  // pair 0 plus n - 1 pairs of children
  const size_t padded = (pairs + 1) / 2 * 2;
  Bytes tree(padded * 2, 0);
  tree[0] = uint8_t(padded - 1);
  std::vector<uint8_t> bySymbol(n);
  for (const auto& [symbol, k] : rank) bySymbol[k] = symbol;
  for (size_t j = 0; j + 1 < n; ++j) {
    const bool last = j + 2 == n;
    tree[j * 2 + 1] = uint8_t(0x80 | (last ? 0x40 : 0));  // offset 0: children at pair j + 1
    tree[(j + 1) * 2] = bySymbol[j];
    if (last) tree[(j + 1) * 2 + 1] = bySymbol[j + 1];
  }
  s.insert(s.end(), tree.begin(), tree.end());
  std::vector<std::string> codes;
  for (const uint8_t b : data) {
    const size_t k = rank[b];
    codes.push_back(std::string(k, '1') + (k + 1 < n ? "0" : ""));
  }
  AppendBits(s, codes);
  return s;
}

// The difference filters: each unit less the one before.
inline Bytes Difference(const Bytes& data, int unitBytes) {
  Bytes s = Header(unitBytes == 1 ? 0x81 : 0x82, data.size());
  for (size_t k = 0; k < data.size(); k += size_t(unitBytes)) {
    if (unitBytes == 1) {
      s.push_back(uint8_t(data[k] - (k == 0 ? 0 : data[k - 1])));
    } else {
      const int unit = data[k] | data[k + 1] << 8;
      const int before = k == 0 ? 0 : data[k - 2] | data[k - 1] << 8;
      const int d = (unit - before) & 0xFFFF;
      s.push_back(uint8_t(d));
      s.push_back(uint8_t(d >> 8));
    }
  }
  return s;
}

}  // namespace vorbelle::test
