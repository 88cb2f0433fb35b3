// Start-up and the end of a run, shared by both front ends (xboard and UCI):
// the steps a front end's main calls in order, and the settings every
// decision's input starts from. Defined in app/startup.cpp. Where the data
// files are: app/datafiles.h; the second-instance marker: app/learnfile.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "search/search.h"

// Builds the tables; the hash tables' progress lines go to messages.
int InitEngine(FILE *messages = stdout);  // 0 when start-up must stop
// A decision's input for play: this budget and the configured book, style,
// threads and strength settings, seeded from the clock, deepening as far as
// the budget allows; a limited level paces itself to its budget.
SearchInput PlayInput(int64_t budget);
// For a "play style" setting that names no style (UNKNOWN_PLAY_STYLE in a
// PlayInput): tells so on standard error, as every decision that searches
// with it does, and gives the style in force, which the decision keeps.
int ReportUnknownPlayStyle();
// The "threads" setting: 1 when absent or not a number, at most the CPUs the
// engine may run on (SearchThreadsFor).
int ConfiguredThreads();
// The "strength" setting, an Elo level (search/strength.h): 0, full strength,
// when absent, not a number, 0 or the top level or above.
int ConfiguredStrength();
// The "search" setting: 1 for "classic" (quoted or not), the classic
// alpha-beta search; 0, the default search, for anything else or none.
int ConfiguredClassicSearch();

// The steps of a run that main calls in order.
void MakeConsoleUnbuffered();
// The banner and the second-instance warning, on messages.
void PrintBanner(FILE *messages);
const char *EngineVersion();
// The configuration, the tables, the start position and the learn file or the
// book, in that order; 0 (with the reason on standard error) when the run must
// end. Progress lines go to messages. Every front end starts with it. A front
// end that can play without its data files gives builtInConfig, the text of
// the shipped configuration: with no configuration file anywhere, the run then
// takes those settings and goes on without a book when there is none; with
// null, no configuration file ends the run.
int LoadEngine(FILE *messages, const char *builtInConfig);
void PrintPrompts();
// Loading the learn file (or the book) and writing it back at the end: app/learnfile.h.
