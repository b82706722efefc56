// input/parse.h: the entry points of the main-language reader and the common
// parse-error reporter shared by every input language.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>

namespace veltra {

extern int lineNumber;               // current input line; the driver sets it per file
extern std::string currentFileName;  // "" for standard input
extern int parseErrorCount;          // counted input errors

// Writes a parse error or warning in the common format; counts nothing.
void reportParseError(const char* message);

// A parse error that ends the run after reading: reported as above and
// counted in parseErrorCount.
void reportCountedParseError(const char* message);
inline void reportCountedParseError(const std::string& message) { reportCountedParseError(message.c_str()); }

// The message for a character that starts no token: "syntax error (C)", the
// scanner's matched text C read as a C string, so that a NUL byte shows as
// nothing instead of cutting the message short.
std::string unknownCharacterMessage(const char* text);

// Reads one main-language input (a file, or standard input) to its end,
// appending to the global program containers.
void parseMainLanguage(FILE* input);

// Runs the main-language parser over program text the system generates
// ("$" names accepted); empties the stream; true when no error was counted.
bool parseFromStream(std::stringstream& text);

}  // namespace veltra
