#pragma once

#include <QString>

namespace velmo::ui {

// Where the program's data files are looked for.
enum class DataSearch {
    ProgramFolders,     // beside the program, then the installed data folder
    CurrentFolderFirst, // the current folder before those (the skin has always been looked for
                        // there)
};

// The file to read for the data file `name` (a bare file name: "mxp1.qss", "help.txt",
// "org.velmo.Velmo.svg"). Looked for, in this order, and the first that exists is returned:
//   1. with DataSearch::CurrentFolderFirst, the current folder: "mxp1.qss" there;
//   2. the program's folder: "<folder of the executable>/help.txt";
//   3. the installed data folder found from the program's place (<prefix>/share/velmo beside
//      <prefix>/bin), so that an installed tree can be moved;
//   4. the data folder the program was built for (<install prefix>/share/velmo);
//   5. the copy built into the program: ":/velmo/<name>", for the files shipped as resources
//      (the skin, the help text, the icon).
// Returns an empty string when none holds it. The result opens with QFile either way; it is a
// resource path (starting ":/") only in case 5. Steps 2-3 need the application object.
[[nodiscard]] QString dataFile(const QString& name, DataSearch search = DataSearch::ProgramFolders);

// The program's icon, as a data file.
inline constexpr const char* kIconFileName = "org.velmo.Velmo.svg";

} // namespace velmo::ui
