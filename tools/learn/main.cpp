// tarnvik-learn: looks into, checks, repairs, merges and prunes the engine's
// learn file. Commands are dispatched from one table; each lives in its own file.

#include <cstdio>
#include <cstring>

#include "tools/learn/learntool.h"

namespace {

// Help requests get this text on standard output with exit status 0; a missing command gets it on
// standard error with status 1.
const char USAGE[] =
    "usage: tarnvik-learn COMMAND ...\n"
    "\n"
    "  stats FILE                  counts, depth histogram, size and the engine's load time\n"
    "  show FILE [--fen FEN] [--book] [--learnt] [--min-depth D]\n"
    "            [--sort score|depth] [--limit N]\n"
    "                              one line per record: position, side to move, depth,\n"
    "                              score in pawns from White's view, book or learnt;\n"
    "                              --sort score puts first the positions worst for the\n"
    "                              side that moved into them\n"
    "  check FILE                  exit status 0 when the engine loads the file; else where\n"
    "                              (record, byte offset) and why it refuses it\n"
    "  repair IN OUT               writes the good records of IN to OUT\n"
    "  merge OUT IN...             the union of the inputs; of the same position the record\n"
    "                              searched deeper, on a tie the later input's; a book\n"
    "                              position stays a book position\n"
    "  prune IN OUT [--min-depth D] [--keep-book|--drop-book]\n"
    "                              drops learnt records searched less deep than D (default 1);\n"
    "                              book positions stay unless --drop-book\n"
    "\n"
    "Output files are written to a temporary file and renamed into place, so a failed\n"
    "write leaves the old file. Each command that writes one holds OUT.lock beside it\n"
    "from before it reads its inputs until OUT is in place (waiting up to 30 s for\n"
    "another writer), and refuses an OUT that a running engine will write when it ends.\n"
    "Exit status 1 on any bad argument or file.\n";

// One row of the dispatch table: the exact word matched against the first argument, and the
// command run with the arguments that follow it.
struct Command {
    const char *name;
    int (*run)(int argc, char **argv);
};

// Searched in order by exact name with strcmp; a command missing from this table cannot be reached
// from the command line.
const Command COMMANDS[] = {
    {"stats", CommandStats},   {"show", CommandShow},   {"check", CommandCheck},
    {"repair", CommandRepair}, {"merge", CommandMerge}, {"prune", CommandPrune},
};

// Any argument after the program name counts, so "merge OUT --help" prints the usage and writes
// nothing, since this is checked before any command runs.
int AsksForHelp(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return 1;
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (AsksForHelp(argc, argv)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // Each command gets argv without the program name and the command word, so its argv[0] is its
    // first operand.
    for (const Command &command : COMMANDS) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        int status = command.run(argc - 2, argv + 2);
        // Releases the output lock that HoldOutput may have taken, on success and on failure
        // alike, before the program exits.
        ReleaseOutput();
        return status;
    }
    // Reached only when no table entry matched; the command word is quoted in the message.
    Fail("unknown command '%s' (try --help)", argv[1]);
    return 1;
}
