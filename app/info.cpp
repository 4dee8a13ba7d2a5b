/*
 * Answers --help and --version before anything else of the program starts: AnswerInfoOption scans
 * main's arguments once and prints either the fixed usage text or the version line to standard
 * output.
 */
#include "app/info.h"

#include <cstdio>
#include <cstring>

namespace app {

namespace {

// The text goes out through fputs as it stands, so it holds no format codes; a change to an option
// has to be made here as well.
constexpr const char* kUsage =
    "Usage: zovuvara [-D:dir] [-N|-S|-K] [-T] [-NC] [-NL] [-NS] [-FG[:n]] [-FA:n]\n"
    "                [-FIC|-FIG|-FIA]\n"
    "       zovuvara --help | --version\n"
    "\n"
    "A file lister door. The BBS starts it for one caller on one node, in the node's\n"
    "directory; the caller browses the file areas, searches them and tags files for\n"
    "download, and the tags and the time left go back to the BBS.\n"
    "\n"
    "Options start with - or /, in any letter case:\n"
    "  -D:dir        the node's drop directory (EXITINFO.BBS, DOOR.SYS);\n"
    "                empty: the current directory\n"
    "  -N, -S, -K    search for new files, a file name, a keyword\n"
    "                (without: browse one area)\n"
    "  -T            the caller may tag files\n"
    "  -NC           a search does not ask for its scope\n"
    "  -NL           tagging skips the ratio, credit and download-limit checks\n"
    "  -NS           no status line on the local screen\n"
    "  -FG, -FG:n    limit a search to the current area's group, or to group n\n"
    "  -FA:n         the area to browse (default: the caller's current area)\n"
    "  -FIC, -FIG, -FIA\n"
    "                answer the scope question in advance: current area, group, all\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Environment: ZOVUVARA (the lister's own files), RA (the BBS's system files),\n"
    "ZOVUVARA_DRIVE_C (the directory drive C: stands for), ZOVUVARA_COM1 (where the\n"
    "caller is: stdio, a serial device or fd:N), ZOVUVARA_CONSOLE (the sysop's screen).\n"
    "\n"
    "Exit codes: 0 an ordinary end, 1 a start-up failure, 2 the carrier was lost;\n"
    "zovuvara(1) lists the others.\n"
    "\n"
    "See zovuvara(1) and zovuvara.cfg(5).\n";

}  // namespace

bool AnswerInfoOption(int argc, const char* const* argv) {
    // The scan starts at 1 because argv[0] is the program's name, never an option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // ZOVUVARA_VERSION is expanded as a C string for the %s.
            std::printf("zovuvara %s\n", ZOVUVARA_VERSION);
            return true;
        }
    }
    // No info option was given: main goes on to the normal start.
    return false;
}

}  // namespace app
