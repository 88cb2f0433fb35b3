// The words of an xboard command line, cut in place, and the leading numbers
// the commands read from them.
#include <cstring>

#include "app/xboard/xboard.h"
#include "util/text.h"

char *NextWord(LineWords *words) { return CutWord(&words->cursor, COMMAND_DELIMITERS); }

char *RestOfLine(LineWords *words) {
    char *rest = words->cursor;
    rest[strcspn(rest, "\r\n")] = '\0';
    return rest;
}

int LeadingInteger(const char *text) {
    int64_t value = 0;
    ReadInteger(text, SPACE_AND_TAB, 1000000, &value);
    return int(value);
}

char *NextCommandWord(char **cursor) { return CutWord(cursor, COMMAND_DELIMITERS); }

char *FirstWordOf(const char *line, char (&copy)[TEXT_BUFFER_BYTES], char **rest) {
    JoinText(copy, sizeof copy, line);
    *rest = copy;
    return NextCommandWord(rest);
}
