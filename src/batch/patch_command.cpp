/*
 * Reads and runs the two patch commands, one making a patch from two files and one applying a
 * patch to a file. ReadPatchCommandLine turns the words into TilesOptions or a refusal;
 * RunPatchCommand takes those options and hands them to Made or Applied. Both read their inputs
 * whole, build the result in memory and save it last, so a failure before the save writes nothing.
 * Failures travel back as message text in the returned TilesRun.
 */
#include "batch/patch_command.h"

#include <new>

#include "image/read_whole_file.h"
#include "image/save_file.h"
#include "patch/ips_patch.h"
#include "patch/patch_kind.h"

namespace vorbelle {
namespace {

constexpr auto Refused = RefusedTilesArguments;
constexpr auto Failed = FailedTilesRun;

// The files a patch command names, for its messages.
struct PatchFiles {
  // References, not copies: the strings must outlive this struct, which the callers build only for
  // the length of one PatchErrorText call.
  const std::string& Patch;
  const std::string& Original;
  const std::string& Modified;
  size_t ModifiedSize;
};

// Why no patch was made, or none applied.
std::string PatchErrorText(PatchError error, const PatchFiles& f) {
  const std::string limit = std::to_string(IpsOffsetLimit);
  const std::string patch = "η διόρθωση '" + f.Patch + "'";
  switch (error) {
    case PatchError::None:
      break;
    case PatchError::IpsChangePastLimit:
      return "το '" + f.Modified + "' διαφέρει από το '" + f.Original + "' και μετά τα πρώτα " +
             limit + " bytes (16 MiB), όπου μια διόρθωση IPS δεν φτάνει: γράψτε μια διόρθωση .bps";
    case PatchError::IpsSizePastLimit:
      return "το '" + f.Modified + "' είναι μικρότερο από το '" + f.Original + "' αλλά έχει " +
             std::to_string(f.ModifiedSize) +
             " bytes· μια διόρθωση IPS κόβει ένα αρχείο μόνο σε λιγότερα από " + limit +
             " bytes: γράψτε μια διόρθωση .bps";
    case PatchError::NotAPatch:
      return "το αρχείο '" + f.Patch + "' δεν είναι διόρθωση IPS ή BPS";
    case PatchError::Damaged:
      return patch + " είναι κομμένη ή χαλασμένη";
    case PatchError::PatchChecksum:
      return patch + " είναι χαλασμένη: το CRC-32 της δεν ταιριάζει με τα bytes της";
    case PatchError::OtherSource:
      return patch + " φτιάχτηκε για άλλο αρχείο, όχι για το '" + f.Original +
             "': το μέγεθος ή το CRC-32 του δεν είναι αυτά που περιμένει";
    case PatchError::TargetChecksum:
      return patch +
             " δεν δίνει το αρχείο για το οποίο φτιάχτηκε: το CRC-32 του αποτελέσματος δεν "
             "ταιριάζει";
    case PatchError::TooLarge:
      return "το αρχείο που θα έδινε " + patch + " θα ήταν μεγαλύτερο από " +
             std::to_string(MaxImageFileSize) + " bytes";
    case PatchError::NoMemory:
      return "δεν υπάρχει αρκετή μνήμη";
  }
  // Reached for PatchError::None, which both callers rule out before asking for a text.
  return {};
}

TilesRun Made(const TilesOptions& o) {
  const ReadResult original = ReadWholeFile(o.Image);
  if (original.status != ReadResult::Status::Ok)
    return Failed(ReadFailureText("το ROM", o.Image, original));
  const ReadResult modified = ReadWholeFile(o.Modified);
  if (modified.status != ReadResult::Status::Ok)
    return Failed(ReadFailureText("το ROM", o.Modified, modified));
  // The kind is dereferenced unchecked: ReadPatchCommandLine has already refused a patch output
  // whose name gives no kind.
  const PatchResult made = MakePatch(original.bytes, modified.bytes, *PatchKindOfName(o.Output));
  if (made.Error != PatchError::None)
    return Failed(
        PatchErrorText(made.Error, {o.Output, o.Image, o.Modified, modified.bytes.size()}));
  const SaveResult saved = SaveFile(o.Output, made.Bytes);
  if (!saved.Saved) return Failed(NotSavedText("η διόρθωση δεν αποθηκεύτηκε", o.Output, saved));
  return {};
}

TilesRun Applied(const TilesOptions& o) {
  const ReadResult patch = ReadWholeFile(o.Patch);
  if (patch.status != ReadResult::Status::Ok)
    return Failed(ReadFailureText("το αρχείο διόρθωσης", o.Patch, patch));
  const ReadResult original = ReadWholeFile(o.Image);
  if (original.status != ReadResult::Status::Ok)
    return Failed(ReadFailureText("το ROM", o.Image, original));
  const PatchResult applied = ApplyPatch(patch.bytes, original.bytes);
  // Here the output file takes the Modified place. Its size is passed as 0, since only the
  // IpsSizePastLimit text prints it, and that text is about making an IPS patch.
  if (applied.Error != PatchError::None)
    return Failed(PatchErrorText(applied.Error, {o.Patch, o.Image, o.Output, 0}));
  // The result as the patch gives it: no header fix, unlike an import's save.
  const SaveResult saved = SaveFile(o.Output, applied.Bytes);
  if (!saved.Saved) return Failed(NotSavedText("το νέο ROM δεν αποθηκεύτηκε", o.Output, saved));
  return {};
}

}  // namespace

bool IsPatchCommand(std::string_view word) { return word == "patch" || word == "apply"; }

TilesCommandLine ReadPatchCommandLine(std::span<const std::string> arguments) {
  TilesCommandLine line;
  TilesOptions& options = line.Options;
  // Needs at least one argument, the command word. Anything but "patch" is taken as apply, so the
  // caller must have asked IsPatchCommand first.
  const std::string& command = arguments[0];
  const bool patch = command == "patch";
  options.Command = patch ? TilesCommand::Patch : TilesCommand::Apply;
  const char* files = patch ? "ΑΡΧΙΚΟ και ΑΛΛΑΓΜΕΝΟ" : "ΔΙΟΡΘΩΣΗ και ΑΡΧΙΚΟ";
  std::vector<std::string> names;
  bool output = false;
  bool namesOnly = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument count as names, being shorter than two characters; the
    // empty one is refused below. After "--" everything is a name, even "-o": "patch -o c.ips --
    // -a.bin b.bin" works, but with "-o c.ips" at the end, "-o" would be refused as a third file.
    if (namesOnly || argument.size() < 2 || argument[0] != '-') {
      if (names.size() == 2)
        return Refused("περιττό όρισμα '" + argument + "'· η " + command +
                       " δουλεύει σε δύο αρχεία, " + files);
      if (argument.empty()) return Refused("το όνομα ενός αρχείου της " + command + " είναι κενό");
      names.push_back(argument);
    } else if (argument == "--") {
      namesOnly = true;
    } else if (argument != "-o") {
      return Refused("η εντολή " + command + " δέχεται μόνο την επιλογή -o, όχι την '" + argument +
                     "'");
    } else if (output) {
      return Refused("η επιλογή -o δόθηκε δύο φορές");
    } else if (i + 1 == arguments.size()) {
      return Refused("η επιλογή -o θέλει τιμή");
    } else {
      output = true;
      // Takes the next argument whatever it looks like, so "-o -x.ips" names the file "-x.ips",
      // and the loop does not see it again.
      options.Output = arguments[++i];
      if (options.Output.empty()) return Refused("το -o θέλει όνομα αρχείου");
      // Only a patch's kind comes from its output name; apply may write to any name.
      if (patch && !PatchKindOfName(options.Output))
        return Refused("το αρχείο εξόδου '" + options.Output +
                       "' πρέπει να τελειώνει σε .ips ή .bps");
    }
  }
  if (names.size() < 2) return Refused("η " + command + " θέλει δύο αρχεία, " + files);
  if (!output) return Refused("λείπει η επιλογή -o της εντολής " + command);
  // Image is the original in both commands: the first name for patch, the second for apply, where
  // the patch file comes first.
  options.Image = names[patch ? 0 : 1];
  (patch ? options.Modified : options.Patch) = names[patch ? 1 : 0];
  line.Run = true;
  return line;
}

TilesRun RunPatchCommand(const TilesOptions& options) {
  // The save would overwrite an input of the same name. The input that the command does not use is
  // empty and is skipped.
  for (const std::string* input : {&options.Image, &options.Modified, &options.Patch})
    if (!input->empty() && SameFile(options.Output, *input))
      return Failed("το αρχείο εξόδου '" + options.Output +
                    "' είναι το ίδιο με το αρχείο εισόδου '" + *input + "'");
  // Whole files and the result are held in memory at once, so running out is reported as a failed
  // run, in the same words as PatchError::NoMemory.
  try {
    return options.Command == TilesCommand::Patch ? Made(options) : Applied(options);
  } catch (const std::bad_alloc&) {
    return Failed("δεν υπάρχει αρκετή μνήμη");
  }
}

std::string PatchUsageLines() {
  // The capitalised placeholders are the words that the refusals in ReadPatchCommandLine and the
  // text of PatchCommandsText use, so they change together.
  return "       vorbelle-tiles patch ΑΡΧΙΚΟ ΑΛΛΑΓΜΕΝΟ -o ΔΙΟΡΘΩΣΗ.ips|ΔΙΟΡΘΩΣΗ.bps\n"
         "       vorbelle-tiles apply ΔΙΟΡΘΩΣΗ ΑΡΧΙΚΟ -o ΝΕΟ\n";
}

std::string PatchCommandsText() {
  // The 16 MiB is written out here and in the IpsChangePastLimit message, so both texts must
  // follow if IpsOffsetLimit changes.
  return "patch   Γράφει τις διαφορές του ΑΛΛΑΓΜΕΝΟΥ από το ΑΡΧΙΚΟ ως διόρθωση IPS ή BPS, από την\n"
         "        κατάληξη του ονόματος. Η IPS φτάνει ως τα πρώτα 16 MiB του αρχείου· η BPS δεν "
         "έχει\n"
         "        όριο και κρατά το CRC-32 και των δύο αρχείων.\n"
         "apply   Εφαρμόζει μια διόρθωση IPS ή BPS στο ΑΡΧΙΚΟ και γράφει στο ΝΕΟ το αποτέλεσμα\n"
         "        ακριβώς όπως το δίνει, χωρίς να ξαναγράψει τα checksums της κεφαλίδας· το "
         "ΑΡΧΙΚΟ\n"
         "        μένει όπως ήταν. Μια διόρθωση BPS φτιαγμένη για άλλο αρχείο, ή χαλασμένη, δεν\n"
         "        εφαρμόζεται· μια IPS δεν έχει CRC-32 και εφαρμόζεται σε όποιο αρχείο δοθεί.\n";
}

}  // namespace vorbelle
