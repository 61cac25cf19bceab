/*
 * Lists or removes the journals whose image is gone. The arguments select the action, then one
 * listing is taken and the action works from it. Nothing is printed here: messages and exit code
 * are gathered in a TRecoverAnswer. A removal that fails adds to Error and sets the code to 1, and
 * the remaining entries are still handled.
 */
#include "journal/recover_command.h"

#include <cerrno>
#include <ctime>

#include "image/system_error.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"

namespace vorbelle {
namespace {

std::string LocalTime(const timespec& at) {
  tm local{};
  const time_t seconds = at.tv_sec;
  // A time that cannot be converted is shown as its plain count of seconds.
  if (!::localtime_r(&seconds, &local)) return std::to_string(seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// One line of the list: when, which file, and what kind of journal.
std::string Line(const TJournalEntry& e) {
  std::string line = "  " + LocalTime(e.LastEdit) + "  ";
  // With a broken header the journal's own path stands in for the image's, and --remove accepts
  // that path too.
  line += e.ImagePath.empty() ? e.JournalPath + "  (κατεστραμμένο ημερολόγιο, χωρίς αλλαγές)" : e.ImagePath;
  if (e.Aside) line += "  (παραμερισμένες)";
  if (e.InUse) line += "  (γράφονται τώρα από ανοιχτό Vorbelle)";
  return line + "\n";
}

std::string Named(const TJournalEntry& e) { return e.ImagePath.empty() ? e.JournalPath : e.ImagePath; }

TRecoverAnswer Refused(int code, std::string text) {
  TRecoverAnswer answer;
  answer.ExitCode = code;
  answer.Error = "vorbelle: " + std::move(text) + "\n";
  return answer;
}

constexpr const char* kNone = "Δεν υπάρχουν μη αποθηκευμένες αλλαγές αρχείων που δεν υπάρχουν πια.\n";

// Removes one journal file, saying so or why not.
void Remove(const TJournalEntry& e, FileSystem* fs, TRecoverAnswer& answer) {
  // InUse dates from the listing. A view that took the journal since then is caught by the lock in
  // RemoveJournalFile, which gives EWOULDBLOCK below.
  if (e.InUse) {
    answer.Error += "vorbelle: οι αλλαγές του '" + Named(e) + "' γράφονται τώρα από ανοιχτό Vorbelle· δεν αφαιρέθηκαν\n";
    answer.ExitCode = 1;
    return;
  }
  const int err = RemoveJournalFile(e.JournalPath, fs);
  // ENOENT counts as done: the file went away after the listing, which is the state asked for. So
  // in "--remove a a" the second round finds the same entry again and reports it as removed too.
  if (err == 0 || err == ENOENT) {
    answer.Output += "Αφαιρέθηκαν οι " + std::string(e.Aside ? "παραμερισμένες " : "") + "αλλαγές του " +
                     Named(e) + "\n";
  } else {
    answer.Error += "vorbelle: οι αλλαγές του '" + Named(e) + "' δεν αφαιρέθηκαν: " +
                    (err == EWOULDBLOCK ? std::string("γράφονται τώρα από ανοιχτό Vorbelle") : SystemErrorText(err)) +
                    "\n";
    answer.ExitCode = 1;
  }
}

}  // namespace

TRecoverAnswer RunRecoverCommand(const std::vector<std::string>& arguments, FileSystem* fs) {
  enum { List, RemoveNamed, RemoveAll } what = List;
  std::vector<std::string> named;
  if (!arguments.empty()) {
    // --all must stand alone, and --remove needs at least one name. Whatever follows --remove is
    // taken as a name, even if it begins with a dash.
    if (arguments.size() == 1 && arguments[0] == "--all") {
      what = RemoveAll;
    } else if (arguments[0] == "--remove" && arguments.size() > 1) {
      what = RemoveNamed;
      named.assign(arguments.begin() + 1, arguments.end());
    } else {
      return Refused(2, "το --recover δέχεται μόνο --remove ΑΡΧΕΙΟ... ή --all\n"
                        "Δείτε 'vorbelle --help'.");
    }
  }
  const TJournalList list = ListOrphanJournals(fs);
  // Tests Problem and not Usable(), because a folder that was never made is no error here: it
  // gives an empty list.
  if (list.Folder.Problem != TFolderProblem::None) return Refused(1, StateFolderProblemText(list.Folder));
  if (list.Error) return Refused(1, "ο φάκελος " + list.Folder.Path + " δεν διαβάζεται: " + SystemErrorText(list.Error));

  TRecoverAnswer answer;
  switch (what) {
    case List:
      if (list.Entries.empty()) {
        answer.Output = kNone;
        break;
      }
      answer.Output = "Μη αποθηκευμένες αλλαγές αρχείων που δεν υπάρχουν πια (" + list.Folder.Path + "):\n";
      for (const TJournalEntry& e : list.Entries) answer.Output += Line(e);
      answer.Output += "Αφαίρεση: vorbelle --recover --remove ΑΡΧΕΙΟ... ή vorbelle --recover --all\n";
      break;
    case RemoveAll:
      // No entries also means that the loop below does nothing, so this text stands alone.
      if (list.Entries.empty()) answer.Output = kNone;
      for (const TJournalEntry& e : list.Entries) Remove(e, fs, answer);
      break;
    case RemoveNamed:
      for (const std::string& name : named) {
        // Compared as text with the stored paths, so a relative name has to be made absolute
        // first.
        const std::string absolute = AbsoluteImagePath(name);
        bool found = false;
        for (const TJournalEntry& e : list.Entries) {
          // The loop goes on after a match, since one image can have both a journal and a copy
          // aside, and both are to be removed.
          if (e.ImagePath != absolute && e.JournalPath != absolute) continue;
          found = true;
          Remove(e, fs, answer);
        }
        if (found) continue;
        // Not among the files that are gone: it exists, or it has no journal.
        const TJournalRead read = ReadJournalFor(absolute, fs);
        // OtherFile counts as no edits: the journal under this name belongs to an image whose path
        // has the same hash.
        if (read.Status == TJournalStatus::None || read.Status == TJournalStatus::OtherFile)
          answer.Error += "vorbelle: δεν υπάρχουν μη αποθηκευμένες αλλαγές του '" + absolute + "'\n";
        else
          answer.Error += "vorbelle: το '" + absolute +
                          "' υπάρχει· ανοίξτε το για να ανακτήσετε ή να απορρίψετε τις αλλαγές του\n";
        // A name that was not found fails the command but does not stop the names after it.
        answer.ExitCode = 1;
      }
      break;
  }
  return answer;
}

}  // namespace vorbelle
