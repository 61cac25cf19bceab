/*
 * Turns the error of a refused stream into a Greek clause: the stated size is made text first
 * because three of the clauses quote it, the limit enters only the one for a stream that is too
 * large, and an error value with no case falls out of the switch to the general refusal at the
 * end.
 */
#include "compression/stream_error_text.h"

namespace vorbelle {

std::string StreamErrorText(const StreamExtent& extent, int64_t limit) {
  const std::string size = std::to_string(extent.Size);
  switch (extent.Error) {
    case StreamError::None: return "αποσυμπιέζεται κανονικά";
    case StreamError::NoHeader: return "δεν έχει κεφαλίδα ροής";
    case StreamError::TooLarge:
      return "δηλώνει " + size + " bytes, περισσότερα από τα " + std::to_string(limit) +
             " που δέχεται";
    case StreamError::Truncated:
      return "τελειώνει πριν από τα " + size + " bytes που δηλώνει";
    case StreamError::BeforeStart:
      return "παραπέμπει σε bytes πριν από την αρχή των αποσυμπιεσμένων";
    case StreamError::BadTree: return "έχει δέντρο Huffman που δείχνει έξω από τον εαυτό του";
    case StreamError::OddSize:
      return "δηλώνει " + size + " bytes, που δεν είναι ακέραιος αριθμός μονάδων των 16 bit";
  }
  return "δεν αποσυμπιέζεται";
}

}  // namespace vorbelle
