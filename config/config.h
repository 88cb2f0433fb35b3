// The configuration file: key=value lines read once at start-up into ConfigTable.
// Owns the table; the front ends look settings up by key with GetConfigValue:
// start-up (the hash size, and the book, style, threads and strength every
// decision's input starts from), the learn file ("learn file write") and the
// UCI options' defaults. The search reads none of them.
#pragma once

// One setting. Entries are put in front of the list, so the head holds the
// last line of the file; they live until the process ends.
struct ConfigEntry {
    char *key;
    char *value;
    ConfigEntry *next;
};

extern ConfigEntry *ConfigTable;  // head of the list; null while empty

int ReadConfig(const char *path);  // 0 when the file cannot be opened or is no regular file
// The text of a configuration file, read as that file would be (a program's
// built-in settings); 0 only when it cannot be read at all.
int ReadConfigText(const char *text);
const char *GetConfigValue(const char *key);  // "" when absent; never null
