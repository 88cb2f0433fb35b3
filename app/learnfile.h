// What a run does with the learn file: whether it will write it (not when
// another engine of this user runs, which the instance marker tells), loading
// it (or the book when it cannot be), and writing it back at the end under the
// lock every writer of the file takes, so that nothing another program wrote
// meanwhile is lost. Defined in app/learnfile.cpp; both front ends call it.
#pragma once

#include <cstdio>

extern int SecondInstance;  // 2 when another engine of this user was running at start-up, else 0
// 2 when an engine of this user was running at start-up: it holds the
// instance marker, answers on it and the kernel names this user as its owner;
// 0 otherwise, this process then holding the marker when the name was free.
int CheckSecondInstance();
// The marker's parts, under any name in the abstract namespace. Taking it
// binds the name and answers every engine that asks who holds it: 1 when
// this process now holds it. MarkerHeldByUser: 2 when a socket of that user
// holds the name and answers, else 0.
int TakeInstanceMarker(const char *name);
int MarkerHeldByUser(const char *name, unsigned user);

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
