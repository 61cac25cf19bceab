#pragma once
// Opening a file whose save was killed while it rewrote the file in place:
// its old bytes wait whole in a backup, and the user decides whether they go
// back into the file.

#include <QString>

namespace vorbelle {

// Asks, for each backup an unfinished save of the file left (the newest
// first), whether its bytes go back into the file. Yes writes them through
// the save and removes the backup, and asks no more; No leaves the file as it
// is and keeps the backup. A failed write back says why and keeps the backup.
void OfferUnfinishedSaveBackups(const QString& name);

}  // namespace vorbelle
