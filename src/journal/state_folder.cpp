/*
 * Works out where the journal folder is, makes it on request and judges whether it may be used.
 * The place comes from the environment, or from the user database when HOME gives no absolute
 * path. An existing folder is tested for type, owner and permissions in that order, and the first
 * test that fails becomes the Problem. StateFolderProblemText turns that result into the message
 * for the user.
 */
#include "journal/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "image/file_system.h"
#include "image/system_error.h"

namespace vorbelle {
namespace {

// The base folder the XDG rules give: a relative XDG_STATE_HOME is to be ignored.
std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    // The effective user, the same one the owner test in JournalFolder compares with.
    const passwd* user = ::getpwuid(::geteuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return {};
  std::string base = home;
  // "/home/u/" gives "/home/u/.local/state". A home of "/" is kept here and dropped below, so that
  // the result does not begin with two slashes.
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/.local/state";
}

// Makes path and every missing folder above it, each with mode 0700.
int MakeFolders(FileSystem& fs, const std::string& path) {
  struct stat st {};
  // Anything that exists ends the recursion, even if it is not a folder; JournalFolder tests the
  // type afterwards.
  if (fs.Stat(path, st) == 0) return 0;
  const size_t slash = path.rfind('/');
  // A slash at position 0 means the parent is the root, which needs no making.
  if (slash != std::string::npos && slash > 0)
    if (const int err = MakeFolders(fs, path.substr(0, slash))) return err;
  const int err = fs.MakeFolder(path, 0700);
  // EEXIST means that someone else made the folder after the Stat above, which serves as well.
  return err == EEXIST ? 0 : err;
}

}  // namespace

TStateFolder JournalFolder(bool make, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  TStateFolder folder;
  const std::string base = StateHome();
  if (base.empty()) {
    folder.Problem = TFolderProblem::NoHome;
    return folder;
  }
  folder.Path = base + "/vorbelle";
  if (make) {
    if (const int err = MakeFolders(files, folder.Path)) {
      folder.Problem = TFolderProblem::CannotMake;
      folder.Error = err;
      return folder;
    }
  }
  struct stat st {};
  if (const int err = files.Stat(folder.Path, st)) {
    // Not made yet, and not asked to: there are no journals.
    if (err == ENOENT && !make) return folder;
    folder.Problem = TFolderProblem::CannotLook;
    folder.Error = err;
    return folder;
  }
  folder.Exists = true;
  if (!S_ISDIR(st.st_mode))
    folder.Problem = TFolderProblem::NotAFolder;
  else if (st.st_uid != ::geteuid())
    folder.Problem = TFolderProblem::NotOurs;
  else if ((st.st_mode & 077) != 0) {
    // A mode of 0750 ends here, since 0750 & 077 is 050, while 0700 leaves 0 and passes. Mode is
    // set for this problem only, for the message to show.
    folder.Problem = TFolderProblem::OpenToOthers;
    folder.Mode = unsigned(st.st_mode & 07777);
  }
  return folder;
}

std::string StateFolderProblemText(const TStateFolder& folder) {
  switch (folder.Problem) {
    case TFolderProblem::None:
      return {};
    case TFolderProblem::NoHome:
      return "δεν βρέθηκε ο προσωπικός φάκελος του χρήστη (HOME)";
    case TFolderProblem::CannotMake:
      return "ο φάκελος " + folder.Path + " δεν δημιουργείται: " + SystemErrorText(folder.Error);
    case TFolderProblem::CannotLook:
      return "ο φάκελος " + folder.Path + " δεν διαβάζεται: " + SystemErrorText(folder.Error);
    case TFolderProblem::NotAFolder:
      return "το " + folder.Path + " δεν είναι φάκελος";
    case TFolderProblem::NotOurs:
      return "ο φάκελος " + folder.Path + " ανήκει σε άλλον χρήστη";
    case TFolderProblem::OpenToOthers: {
      char mode[8];
      // Mode was masked with 07777, so it takes four octal digits and fits with its null.
      std::snprintf(mode, sizeof mode, "%04o", folder.Mode);
      return "ο φάκελος " + folder.Path + " είναι ανοιχτός και σε άλλους χρήστες (δικαιώματα " + mode +
             "· χρειάζεται 0700)";
    }
  }
  // Reached only with a value outside the enum, as each case above returns.
  return {};
}

}  // namespace vorbelle
