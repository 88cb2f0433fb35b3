// The console's report line of the search, shown as xboard's thinking output:
// depth, score in tenths of the search's units, centiseconds and nodes in
// fixed columns, then the start of the line. Defined in app/xboard/searchline.cpp.
#pragma once

#include <cstddef>

#include "search/search.h"

constexpr int REPORT_LINE_MOVES = 14;  // moves shown in one report line
constexpr size_t REPORT_LINE_BYTES = 256;
// Writes the report line without its newline; returns buffer.
char *FormatSearchLine(char *buffer, const SearchLine &report);
void PrintSearchLine(const SearchLine &report);
