// Reading tarnvik.cfg. A line is split at '=' and '"' the way a tokenizer that
// skips runs of delimiters would split it: the first token is the key, the
// second the value, the rest is ignored. Blanks and the line end are not
// delimiters, so only a quoted value compares equal to a whole word.
#include "config/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/files.h"
#include "util/text.h"

ConfigEntry *ConfigTable = nullptr;

namespace {

// One read takes at most 254 characters, the line end included; a longer line
// arrives in pieces, each of which is parsed as a line of its own.
constexpr int CONFIG_LINE_BYTES = 256;
constexpr int CONFIG_READ_CHARS = 254;

const char EMPTY_VALUE[] = "";

constexpr WordDelimiters CONFIG_DELIMITERS = MakeDelimiters("=\"");

char *CopyText(const char *text, size_t length) {
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Files written on another system end their lines in "\r\n"; dropping the
// carriage return makes them read as a text-mode read would.
void DropCarriageReturn(char *line) {
    size_t length = strlen(line);
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    }
}

void AddConfigLine(const char *line) {
    if (line[0] == '#') return;  // a comment only when '#' is the very first character
    const char *cursor = line;
    const char *key, *value;
    size_t keyLength, valueLength;
    if (!FindWord(&cursor, CONFIG_DELIMITERS, &key, &keyLength)) return;
    if (!FindWord(&cursor, CONFIG_DELIMITERS, &value, &valueLength)) return;
    ConfigEntry *entry = static_cast<ConfigEntry *>(malloc(sizeof(ConfigEntry)));
    char *keyCopy = CopyText(key, keyLength);
    char *valueCopy = CopyText(value, valueLength);
    if (entry == nullptr || keyCopy == nullptr || valueCopy == nullptr) {
        // Out of memory while reading a few short lines: the setting is lost,
        // which the lookups then treat like an absent key.
        free(entry);
        free(keyCopy);
        free(valueCopy);
        return;
    }
    entry->key = keyCopy;
    entry->value = valueCopy;
    entry->next = ConfigTable;
    ConfigTable = entry;
}

void ReadConfigLines(FILE *file) {
    char line[CONFIG_LINE_BYTES];
    while (std::fgets(line, CONFIG_READ_CHARS + 1, file) != nullptr) {
        DropCarriageReturn(line);
        AddConfigLine(line);
    }
}

}  // namespace

int ReadConfig(const char *path) {
    if (path == nullptr) return 0;
    FileStatus status = FILE_OK;
    FILE *file = OpenDataStream(path, &status);
    if (file == nullptr) {
        // The caller's "not found" stays the only word for a missing file; a
        // file that is there but refused (a FIFO, a device, a directory) says why.
        if (status != FILE_MISSING)
            std::fprintf(stderr, "# conf.file %s refused: %s\n", path, FileStatusText(status));
        return 0;
    }
    ReadConfigLines(file);
    std::fclose(file);
    return 1;
}

// Read through a stream over the text, so that a built-in configuration is
// split into lines exactly as the same text in a file would be.
int ReadConfigText(const char *text) {
    if (text == nullptr) return 0;
    size_t length = strlen(text);
    if (length == 0) return 1;
    FILE *stream = fmemopen(const_cast<char *>(text), length, "r");
    if (stream == nullptr) return 0;
    ReadConfigLines(stream);
    std::fclose(stream);
    return 1;
}

const char *GetConfigValue(const char *key) {
    if (key == nullptr) return EMPTY_VALUE;
    for (const ConfigEntry *entry = ConfigTable; entry != nullptr; entry = entry->next) {
        if (strstr(entry->key, key) != nullptr) return entry->value;
    }
    return EMPTY_VALUE;
}
