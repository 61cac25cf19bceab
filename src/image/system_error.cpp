/*
 * Turns an error number into a Greek phrase without a capital or full stop, so that callers such
 * as TJournal::FailureText can set it inside a longer sentence.
 */
#include "image/system_error.h"

#include <cerrno>
#include <cstring>

#include "image/save_file.h"

namespace vorbelle {

std::string SystemErrorText(int error) {
  switch (error) {
    case EACCES: return std::string("δεν επιτρέπεται η πρόσβαση");
    case EPERM: return std::string("η ενέργεια δεν επιτρέπεται");
    case ENOSPC: return std::string("δεν υπάρχει αρκετός χώρος στο δίσκο");
    // Kept apart from ENOSPC: a user's quota can run out while the disk still has room.
    case EDQUOT: return std::string("εξαντλήθηκε ο χώρος του χρήστη στο δίσκο");
    case EROFS: return std::string("ο δίσκος είναι μόνο για ανάγνωση");
    case ENAMETOOLONG: return std::string("το όνομα του αρχείου είναι πολύ μεγάλο");
    case EISDIR: return std::string("στη θέση του αρχείου υπάρχει φάκελος");
    case ENOENT: return std::string("το αρχείο ή ο φάκελός του δεν υπάρχει");
    case EEXIST: return std::string("υπάρχει ήδη αρχείο με αυτό το όνομα");
    case EIO: return std::string("σφάλμα του δίσκου στην ανάγνωση ή την εγγραφή");
    // On Linux EOPNOTSUPP has this same value, so a case of its own would not compile.
    case ENOTSUP: return std::string("η λειτουργία δεν υποστηρίζεται");
    case ENOMEM: return std::string("δεν υπάρχει αρκετή μνήμη");
    // The program's own code shares the switch with errno values, so it must equal none of those
    // listed.
    case ErrNotRegularFile: return std::string("δεν είναι κανονικό αρχείο");
    default: return std::strerror(error);
  }
}

}  // namespace vorbelle
