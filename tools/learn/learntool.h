// tarnvik-learn: what the commands share. Every file is read with the engine's
// learn-file reader and record check, held in the engine's book table, and
// written with the engine's learn-file save, so the tool and the engine agree
// on every byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "book/book.h"
#include "book/record.h"

// The commands; each returns the program's exit status (0 or 1).
int CommandStats(int argc, char **argv);
int CommandShow(int argc, char **argv);
int CommandCheck(int argc, char **argv);
int CommandRepair(int argc, char **argv);
int CommandMerge(int argc, char **argv);
int CommandPrune(int argc, char **argv);

// Prints "tarnvik-learn: ..." and a newline on standard error; returns 1 so a
// command can end with `return Fail(...)`.
int Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Parses a whole decimal number within [low, high]; 1 on success.
int ParseNumber(const char *text, long low, long high, long *value);

// The bytes of a learn file, or null after saying why it cannot be read.
uint8_t *ReadLearnBytes(const char *path, size_t *length);
// The bytes of a learn file that the engine would load, or null after saying
// where and why it would refuse it.
uint8_t *ReadGoodLearnBytes(const char *path, size_t *length);
// Says where and why the engine refuses the file.
void ReportFault(const char *path, const RecordScanResult &scan);

// A record decoded into scratch memory, for looking at before keeping it.
struct ScratchRecord {
    alignas(BookEntry) uint8_t bytes[BOOK_RECORD_MAX];
    BookEntry *entry() { return reinterpret_cast<BookEntry *>(bytes); }
};
// A copy of the entry in the book table's memory, linked in front of its chain
// as the engine's loader links it; null without memory (after saying so).
BookEntry *KeepEntry(const BookEntry *entry);
// Takes the output file's write lock, from before any input is read until the
// program ends, so that no engine or other tool writes it in between; refuses
// (saying why) when an engine that will write the file at its end runs, or the
// lock stays held by another writer. 1 when held.
int HoldOutput(const char *path);
void ReleaseOutput();
// Writes the table as a learn file, each chain in the order its records were
// read (the loader links in front, so the chains are turned back first); 1 on
// success, else the file at `path` is left as it was and the failure is said.
int WriteLearnFile(const char *path);
