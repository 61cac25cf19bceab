/*
 * Turns the program's arguments into a TilesCommandLine, which holds either options ready to run
 * or text to print with an exit code. ReadTilesCommandLine looks for --help first, passes patch
 * and apply on to ReadPatchCommandLine, and reads export, import and find itself. For those three
 * it walks the arguments once: the kOptions table finds an option, TakesOption checks it against
 * the command, and Store checks and keeps its value. What is missing can be judged only after that
 * walk. No file is opened here, so only names and numbers are checked.
 */
#include "batch/tiles_arguments.h"

#include <array>

#include "batch/format_names.h"
#include "batch/patch_command.h"
#include "batch/tiles_block.h"
#include "image/file_name.h"

namespace vorbelle {
namespace {

constexpr const char* kProgram = "vorbelle-tiles: ";
constexpr const char* kSeeHelp = "Δείτε 'vorbelle-tiles --help'.\n";

// A short local name, so that refusals inside the parser all get the same prefix, help hint and
// exit code.
constexpr auto Refused = RefusedTilesArguments;

// The options a command takes, and which value each one fills.
enum class Option { Format, Offset, Tiles, Columns, Palette, Row, Output, Input, Compressed };

// Name is compared whole with the argument's text, so abbreviations such as --off are not
// recognised.
struct OptionName {
  const char* Name;
  Option Which;
};

// A row's index here is also its index in the `given` flags of ReadTilesCommandLine. Format must
// stay first, because the default for find reads given[0]. The order also decides which missing
// option is reported first.
constexpr std::array<OptionName, 9> kOptions = {{
    {"--format", Option::Format},
    {"--offset", Option::Offset},
    {"--tiles", Option::Tiles},
    {"--columns", Option::Columns},
    {"--palette", Option::Palette},
    {"--row", Option::Row},
    {"-o", Option::Output},
    {"-i", Option::Input},
    {"--compressed", Option::Compressed},
}};

// Find is settled first because it takes just two options. For export and import the switch lists
// only what belongs to one of them; the default lets both take the rest, so a new option is
// accepted by both until it gets a case here.
bool TakesOption(TilesCommand command, Option option) {
  if (command == TilesCommand::Find) return option == Option::Format || option == Option::Compressed;
  switch (option) {
    case Option::Tiles:
    case Option::Output: return command == TilesCommand::Export;
    case Option::Input: return command == TilesCommand::Import;
    default: return true;
  }
}

// Patch and Apply have no case and would give the empty string. The parser calls this only after
// setting Export, Import or Find.
const char* CommandName(TilesCommand command) {
  switch (command) {
    case TilesCommand::Export: return "export";
    case TilesCommand::Import: return "import";
    case TilesCommand::Find: return "find";
  }
  return "";
}

// Reads a number option's value into `to`, which must then be at least `least`.
std::optional<std::string> ReadNumberOption(const std::string& name, const std::string& value,
                                            int64_t least, int64_t& to) {
  // ReadTilesNumber already refuses text that is no number and values above LargestTilesNumber, so
  // only the lower bound is left to check.
  const std::optional<int64_t> number = ReadTilesNumber(value);
  if (!number || *number < least)
    return "το " + name + " θέλει αριθμό από " + std::to_string(least) + " έως " +
           std::to_string(LargestTilesNumber) +
           ", δεκαδικό (4096) ή δεκαεξαδικό με 0x (0x1000), όχι '" + value + "'";
  // Written only on success; a refused value leaves `to` as it was.
  to = *number;
  return std::nullopt;
}

// Stores one option's value; the reason when the value is refused.
std::optional<std::string> Store(TilesOptions& options, Option option, const std::string& name,
                                 const std::string& value) {
  // Runs after the command is known and the option is accepted for it. A returned text is the
  // reason without prefix or newline, which RefusedTilesArguments adds.
  switch (option) {
    case Option::Format: {
      const std::optional<TTileFormat> format = FormatOfShortName(value);
      if (!format) return "άγνωστη μορφή '" + value + "'· οι μορφές είναι " + ShortFormatNameList();
      options.Format = *format;
      return std::nullopt;
    }
    // Offset and Row count from 0, so 0 is valid for them, while Tiles and Columns below need at
    // least 1.
    case Option::Offset: return ReadNumberOption(name, value, 0, options.Offset);
    // emplace() makes the optional hold 0 and returns a reference for ReadNumberOption to fill. If
    // the number is refused the 0 stays behind, which does no harm because the caller then drops
    // these options and returns a fresh line.
    case Option::Tiles: return ReadNumberOption(name, value, 1, options.Tiles.emplace());
    case Option::Columns: return ReadNumberOption(name, value, 1, options.Columns.emplace());
    case Option::Row: return ReadNumberOption(name, value, 0, options.Row);
    case Option::Palette:
      if (value.empty()) return std::string("το --palette θέλει όνομα αρχείου");
      options.Palette = value;
      return std::nullopt;
    case Option::Output: {
      if (value.empty()) return std::string("το -o θέλει όνομα αρχείου");
      // Upper case is used only for the comparison, so picture.Png passes too; the name is stored
      // as typed.
      const std::string ext = UpperAscii(ExtensionOf(value));
      if (ext != ".PNG" && ext != ".BMP")
        return "το αρχείο εξόδου '" + value + "' πρέπει να τελειώνει σε .png ή .bmp";
      options.Output = value;
      return std::nullopt;
    }
    case Option::Input:
      if (value.empty()) return std::string("το -i θέλει όνομα αρχείου");
      options.Input = value;
      return std::nullopt;
    case Option::Compressed: {
      const std::optional<CompressionType> type = CompressionTypeOfName(value);
      if (!type)
        return "άγνωστος τύπος συμπίεσης '" + value + "'· οι τύποι είναι " + CompressionTypeNameList();
      // Import has to compress the stream again in the same type, so a type that can only be read
      // is refused before any file is touched. Export and find only decompress and take it.
      if (options.Command == TilesCommand::Import && !IsWritableType(*type))
        return "το import δεν γράφει " + value + ": τα φίλτρα διαφορών μόνο διαβάζονται";
      options.Compressed = type;
      return std::nullopt;
    }
  }
  // The cases above all return, so this is reached only by a value outside the enum.
  return std::nullopt;
}

}  // namespace

// Run keeps its default of false and Options stay at their defaults, so nothing read before the
// refusal reaches the caller.
TilesCommandLine RefusedTilesArguments(const std::string& why) {
  TilesCommandLine line;
  line.ExitCode = 2;
  line.Error = kProgram + why + "\n" + kSeeHelp;
  return line;
}

std::optional<int64_t> ReadTilesNumber(std::string_view text) {
  int base = 10;
  // More than two characters are needed, so "0x" alone stays decimal and is refused at its 'x'. A
  // leading zero without x means nothing special: "010" is ten.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Catches an empty argument or value; after a removed prefix at least one character is left.
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    // For "0x1F" the value goes 1, then 1 * 16 + 15 = 31.
    value = value * base + digit;
    // Checked after each digit, so before the next multiplication the value is at most 2147483647.
    // Times 16 plus 15 that fits easily in 64 bits, and a digit string of any length cannot
    // overflow. "2147483648" is refused at its last digit.
    if (value > LargestTilesNumber) return std::nullopt;
  }
  return value;
}

TilesCommandLine ReadTilesCommandLine(std::span<const std::string> arguments) {
  // This pass runs before anything is judged, so --help wins over an unknown command or a bad
  // option, and also where it stands as another option's value. After "--" it is an ordinary name.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help") {
      TilesCommandLine line;
      line.Output = TilesUsageText();
      return line;
    }
  }
  // Same text as --help, but sent to standard error with exit code 2, so a script that passes
  // nothing sees a failure. The check also makes arguments[0] below valid.
  if (arguments.empty()) {
    TilesCommandLine line;
    line.ExitCode = 2;
    line.Error = TilesUsageText();
    return line;
  }

  // The whole list is passed on, command word included. Below this point Command is only Export,
  // Import or Find.
  if (IsPatchCommand(arguments[0])) return ReadPatchCommandLine(arguments);
  TilesCommandLine line;
  // A reference into the line that is returned, so storing an option fills the answer directly.
  TilesOptions& options = line.Options;
  if (arguments[0] == "export")
    options.Command = TilesCommand::Export;
  else if (arguments[0] == "import")
    options.Command = TilesCommand::Import;
  else if (arguments[0] == "find")
    options.Command = TilesCommand::Find;
  else
    return Refused("άγνωστη εντολή '" + arguments[0] +
                   "'· οι εντολές είναι export, import, find, patch και apply");
  const std::string command = CommandName(options.Command);

  // One flag per row of kOptions, used both to refuse repeats and to find what is missing.
  std::array<bool, kOptions.size()> given{};
  bool namesOnly = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument are too short to be options and are taken as the image's
    // name. The name may stand before, between or after the options.
    if (namesOnly || argument.size() < 2 || argument[0] != '-') {
      // A non-empty Image means a name was already taken. That test works only because an empty
      // name is refused just below.
      if (!options.Image.empty())
        return Refused("περιττό όρισμα '" + argument + "'· η " + command +
                       " δουλεύει σε ένα αρχείο ROM");
      if (argument.empty()) return Refused("το όνομα του αρχείου ROM είναι κενό");
      options.Image = argument;
      continue;
    }
    if (argument == "--") {
      namesOnly = true;
      continue;
    }
    // Only long options split at '='. "--offset=0x200" has it at index 8, giving "--offset" and
    // "0x200", while "-o=a.png" is looked up whole and refused as unknown. Without '=' the npos
    // makes substr below return the whole argument.
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
    const std::string name = argument.substr(0, equals);
    size_t which = 0;
    while (which < kOptions.size() && name != kOptions[which].Name) ++which;
    if (which == kOptions.size()) return Refused("άγνωστη επιλογή '" + name + "'");
    const Option option = kOptions[which].Which;
    if (!TakesOption(options.Command, option))
      return Refused("η επιλογή " + name + " δεν ισχύει για την εντολή " + command);
    // A repeat is refused even with the same value, so the last one never silently wins.
    if (given[which]) return Refused("η επιλογή " + name + " δόθηκε δύο φορές");
    given[which] = true;
    std::string value;
    if (equals != std::string::npos) {
      // May be empty, as in "--palette="; Store refuses that.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument whatever it looks like, even with a leading '-', and moves i past
      // it so that it is not read again as a name or option.
      value = arguments[++i];
    } else {
      return Refused("η επιλογή " + name + " θέλει τιμή");
    }
    if (const std::optional<std::string> why = Store(options, option, name, value))
      return Refused(*why);
  }

  // Possible only after the loop, since the name may come last.
  if (options.Image.empty()) return Refused("λείπει το αρχείο ROM της εντολής " + command);
  for (size_t k = 0; k < kOptions.size(); ++k) {
    const Option option = kOptions[k].Which;
    // Export needs --format, --offset and -o; import needs --format, --offset and -i; find needs
    // no option at all.
    const bool required = ((option == Option::Format || option == Option::Offset) &&
                           options.Command != TilesCommand::Find) ||
                          (option == Option::Output && options.Command == TilesCommand::Export) ||
                          (option == Option::Input && options.Command == TilesCommand::Import);
    if (required && !given[k])
      return Refused("λείπει η επιλογή " + std::string(kOptions[k].Name) + " της εντολής " +
                     command);
  }
  // Guards the given[0] below: moving Format within kOptions stops the build instead of testing
  // another option's flag.
  static_assert(kOptions[0].Which == Option::Format);
  // Has to wait until the image's name is known, because the options may come before it.
  if (options.Command == TilesCommand::Find && !given[0])
    options.Format = InitialFormatForExtension(UpperAscii(ExtensionOf(options.Image)).c_str());
  // The only place that sets Run, reached after all checks have passed.
  line.Run = true;
  return line;
}

// Format names, compression types, the pixel limit and the patch texts come from functions and
// constants and follow them. The rest is typed by hand: the 16 columns of export, for one, must be
// changed here together with DefaultExportColumns, and so must the exit codes and the list of
// types import cannot write.
std::string TilesUsageText() {
  return std::string(
             "Χρήση: vorbelle-tiles export ROM --format ΜΟΡΦΗ --offset N [--tiles N] [--columns N]\n"
             "                             [--palette ΠΑΛΕΤΑ] [--row N] [--compressed ΤΥΠΟΣ]\n"
             "                             -o ΓΡΑΦΙΚΑ.png|ΓΡΑΦΙΚΑ.bmp\n"
             "       vorbelle-tiles import ROM --format ΜΟΡΦΗ --offset N -i ΓΡΑΦΙΚΑ [--columns N]\n"
             "                             [--palette ΠΑΛΕΤΑ] [--row N] [--compressed ΤΥΠΟΣ]\n"
             "       vorbelle-tiles find ROM [--format ΜΟΡΦΗ] [--compressed ΤΥΠΟΣ]\n" +
         PatchUsageLines() +
         "       vorbelle-tiles --help\n"
             "\n"
             "export  Γράφει πλακίδια 8 × 8 του ROM, από τη θέση N και μετά, σε μια εικόνα με δείκτες\n"
             "        χρωμάτων: BMP 8 bit ή PNG με παλέτα, από την κατάληξη του ονόματος. Είναι η ίδια\n"
             "        εικόνα που δίνει η «Εξαγωγή γραφικών» του Vorbelle για το ίδιο μπλοκ: τα πλακίδια\n"
             "        μπαίνουν με τη σειρά τους από αριστερά προς τα δεξιά, σε σειρές των --columns.\n"
             "import  Γράφει τα πλακίδια μιας εικόνας BMP ή PNG πίσω στο ROM, στη ΜΟΡΦΗ, όπως η\n"
             "        επικόλληση του Vorbelle, και το αποθηκεύει όπως η «Αποθήκευση»: με τη διόρθωση\n"
             "        κεφαλίδας των .gb, .gbc και .gba, και με το παλιό αρχείο ανέπαφο αν κάτι αποτύχει.\n"
             "find    Γράφει μία γραμμή για κάθε συμπιεσμένο μπλοκ του ROM: τη θέση του (δεκαεξαδική),\n"
             "        τον τύπο, τα bytes της ροής και τα bytes που δίνει. Μπλοκ είναι μια ροή σε θέση\n"
             "        πολλαπλάσια του 4 που αποσυμπιέζεται χωρίς λάθος, μέσα στο ROM, σε 8 και πάνω\n"
             "        ολόκληρα πλακίδια της ΜΟΡΦΗΣ και το πολύ 1 MiB. Χωρίς --format: η μορφή με την\n"
             "        οποία ανοίγει το ROM στο Vorbelle, από την κατάληξή του.\n" +
         PatchCommandsText() +
         "\n"
             "  --format ΜΟΡΦΗ    ") +
         ShortFormatNameList() +
         "\n"
         "                    (gb: Game Boy, vb: Virtual Boy, snes3: SNES 3 bpp, snes: SNES 4 bpp)\n"
         "  --offset N        η θέση του πρώτου πλακιδίου στο ROM, σε bytes (με --compressed:\n"
         "                    η θέση της ροής)\n"
         "  --tiles N         export: πόσα πλακίδια, πολλαπλάσιο του --columns (μια εικόνα έχει\n"
         "                    μόνο γεμάτες σειρές). Χωρίς αυτό: όσες γεμάτες σειρές χωρούν ως το\n"
         "                    τέλος του ROM· τα πλακίδια που δεν γεμίζουν μια τελευταία σειρά μένουν έξω\n"
         "  --columns N       πλακίδια ανά σειρά. export: 16 αν δεν δοθεί. import: το πλάτος της\n"
         "                    εικόνας σε πλακίδια αν δεν δοθεί· με μεγαλύτερο N, κάθε σειρά της\n"
         "                    εικόνας γράφεται N πλακίδια μετά την προηγούμενη, όπως σε μια σελίδα\n"
         "                    N στηλών. Μια εικόνα πλατύτερη από N πλακίδια δεν γράφεται\n"
         "  --palette ΠΑΛΕΤΑ  αρχείο παλέτας .vrp, ή save state του NESticle (.st?) ή του ZSNES\n"
         "                    (.zs?). Χωρίς αυτό: η προεπιλεγμένη παλέτα του Vorbelle\n"
         "  --row N           η σειρά της παλέτας, 0 αν δεν δοθεί· μια σειρά έχει 2, 4, 8 ή 16\n"
         "                    χρώματα, όσα η ΜΟΡΦΗ. Στο import μετράει μόνο για εικόνες χωρίς\n"
         "                    παλέτα (BMP 16, 24, 32 bit, PNG RGB), που παίρνουν το πλησιέστερο\n"
         "                    χρώμα της σειράς\n"
         "  -o ΓΡΑΦΙΚΑ        export: η εικόνα που γράφεται, .png ή .bmp· αν υπάρχει, αντικαθίσταται\n"
         "  -i ΓΡΑΦΙΚΑ        import: η εικόνα που διαβάζεται, BMP ή PNG\n"
         "  --compressed ΤΥΠΟΣ\n"
         "                    " + std::string(CompressionTypeNameList()) + ".\n"
         "                    export, import: στο --offset αρχίζει ροή αυτού του τύπου και τα\n"
         "                    πλακίδια είναι τα αποσυμπιεσμένα bytes της, από την αρχή τους. Το\n"
         "                    import τη συμπιέζει ξανά στον ίδιο τύπο και τη γράφει μόνο αν χωράει\n"
         "                    στα bytes της παλιάς (μαζί με το συμπλήρωμά της ως το επόμενο\n"
         "                    πολλαπλάσιο του 4)· τα diff8 και diff16 μόνο διαβάζονται.\n"
         "                    find: μόνο μπλοκ αυτού του τύπου\n"
         "  --help            δείχνει αυτό το κείμενο\n"
         "  --                ό,τι ακολουθεί είναι το όνομα του ROM, ακόμη κι αν αρχίζει με '-'\n"
         "\n"
         "Οι αριθμοί είναι δεκαδικοί (4096) ή δεκαεξαδικοί με 0x (0x1000). Μια εικόνα έχει το πολύ\n" +
         std::to_string(MaxTilesPicturePixels) +
         " pixels. Τα pixels δεξιά και κάτω από το τελευταίο ολόκληρο πλακίδιο μιας\n"
         "εικόνας δεν γράφονται στο ROM.\n"
         "Σε κάθε λάθος δεν γράφεται τίποτα· η έξοδος είναι 2 για λάθος ορίσματα και 1 για\n"
         "κάθε άλλο πρόβλημα, 0 όταν όλα πήγαν καλά.\n";
}

}  // namespace vorbelle
