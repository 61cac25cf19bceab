#include "image/system_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "image/save_file.h"

namespace vorbelle {
namespace {

// Greek letters are the two-byte UTF-8 sequences that start with 0xCE or 0xCF.
bool Greek(const std::string& text) {
  return text.find('\xCE') != std::string::npos || text.find('\xCF') != std::string::npos;
}

// What open, read, write, rename and stat give a user, on local, network and
// removable disks, reads in Greek, each reason in its own words.
TEST(SystemErrorText, EveryReasonAUserCanMeetIsGreek) {
  const int met[] = {EACCES, EPERM,   ENOSPC,    EDQUOT,   EROFS,    ENAMETOOLONG, EISDIR,     ENOENT,
                     EEXIST, EIO,     ENOTSUP,   ENOMEM,   EFBIG,    ELOOP,        ENOTDIR,    ETXTBSY,
                     EBUSY,  EMFILE,  ENFILE,    EXDEV,    ENXIO,    ENODEV,       EINVAL,     EAGAIN,
                     EINTR,  ESPIPE,  EOVERFLOW, EMLINK,   ENOTEMPTY, ESTALE,      ETIMEDOUT,  ENOLINK,
                     ENOTCONN, ECONNRESET, EHOSTDOWN, ENETDOWN, EREMOTEIO, ENOMEDIUM, EUCLEAN, EBADMSG,
                     ENOKEY, EILSEQ,  ENOSYS,    EPIPE,    ENOLCK,   ErrNotRegularFile, ErrHeldOpen};
  const std::vector<int> withText = ErrorsWithText();
  std::set<std::string> reasons;
  for (const int error : met) {
    SCOPED_TRACE(error);
    EXPECT_NE(std::find(withText.begin(), withText.end(), error), withText.end());
    const std::string reason = SystemErrorText(error);
    if (error > 0) {
      EXPECT_NE(reason, std::strerror(error));
    }
    EXPECT_TRUE(Greek(reason)) << reason;
    EXPECT_TRUE(reasons.insert(reason).second) << "said twice: " << reason;
  }
  EXPECT_EQ(SystemErrorText(ErrNotRegularFile), "δεν είναι κανονικό αρχείο");
  EXPECT_EQ(SystemErrorText(EWOULDBLOCK), SystemErrorText(EAGAIN));
}

TEST(SystemErrorText, AReasonWithoutATextIsNamedByItsNumber) {
  EXPECT_EQ(SystemErrorText(4095), "άγνωστο σφάλμα του συστήματος (αριθμός 4095)");
  EXPECT_EQ(SystemErrorText(EDOM), "άγνωστο σφάλμα του συστήματος (αριθμός " + std::to_string(EDOM) + ")");
}

}  // namespace
}  // namespace vorbelle
