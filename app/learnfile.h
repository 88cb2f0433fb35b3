// What a run does with the learn file: whether it will write it, loading it (or
// the book when it cannot be), and writing it back at the end under the lock
// every writer of the file takes, so that nothing another program wrote
// meanwhile is lost. Defined in app/learnfile.cpp; both front ends call it.
#pragma once

#include <cstdio>

// The configuration's "learn file write": exactly "disable" writes nothing (a
// value that kept its line end does not match), "always" writes even a run
// that read no book, anything else is the usual write.
enum LearnWrite { LEARN_WRITE_DISABLED, LEARN_WRITE_ENABLED, LEARN_WRITE_ALWAYS };
LearnWrite ConfiguredLearnWrite();

// Whether this run writes the learn file at its end: never when another engine
// of this user was running at its start; else as the front end's own learn
// option says (1 or 0), or, with -1, as the configuration says.
int RunWritesLearnFile(int frontEndChoice);

// The learn file, or the book when there is no usable learn file; 0 when
// neither can be read. The book's complaints about its lines go to messages.
// A run on built-in settings (no configuration file anywhere) plays on without
// a book when there is none. A run that will write the learn file announces it
// to the other programs that write it.
int LoadLearnedOrBook(FILE *messages, int builtInSettings = 0);

// Writes the table back at the end of the run when RunWritesLearnFile says so.
void EndRun(int frontEndChoice = -1);
// Writes the table back unless another engine was running at start-up: under
// the file's write lock, merged with whatever another program wrote meanwhile,
// or, when the learn file cannot take it, beside it as "NAME.unmerged".
void WriteLearned();

// Start-up could not make the user's data folder the learn file belongs in:
// the end of the run names it and the reason when the file cannot be written.
void NoteLearnDirProblem(const char *folder, int error);
