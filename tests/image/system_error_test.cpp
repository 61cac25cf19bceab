#include "image/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "image/save_file.h"

namespace vorbelle {
namespace {

// The reasons users meet most read in Greek; the rest in the system's words.
TEST(SystemErrorText, CommonReasonsAreGreek) {
  for (const int error : {EACCES, EPERM, ENOSPC, EDQUOT, EROFS, ENAMETOOLONG, EISDIR, ENOENT, EEXIST, EIO,
                          ENOTSUP, ENOMEM}) {
    const std::string reason = SystemErrorText(error);
    EXPECT_NE(reason, std::strerror(error)) << error;
    // Greek letters are the two-byte UTF-8 sequences that start with 0xCE or 0xCF.
    const bool greek = reason.find('\xCE') != std::string::npos || reason.find('\xCF') != std::string::npos;
    EXPECT_TRUE(greek) << reason;
  }
  EXPECT_EQ(SystemErrorText(ErrNotRegularFile), "δεν είναι κανονικό αρχείο");
  EXPECT_EQ(SystemErrorText(EXDEV), std::strerror(EXDEV));
}

}  // namespace
}  // namespace vorbelle
