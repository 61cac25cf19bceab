#pragma once
// Whole numbers as the program's Greek messages show them.

#include <QString>
#include <cstdint>

namespace vorbelle {

// n with its thousands grouped the Greek way: 2.147.483.647.
QString GreekNumber(int64_t n);

}  // namespace vorbelle
