// input/parse.cpp: the position of the reader and the common reporter of
// input errors.
#include "input/parse.h"

#include <iostream>

#include "core/options.h"

namespace veltra {

int lineNumber = 1;
std::string currentFileName;
int parseErrorCount = 0;

void reportParseError(const char* message) {
    // Flushing standard output before writing to standard error keeps output already printed ahead
    // of the message when both go to one terminal or file.
    std::cout.flush();
    if (OPTIONS.internalParse) {
        std::cerr << "Internal parser invocation: " << message << ".\n";
    } else {
        // The location reads "line N", after the file name unless standard input is read; with
        // verbose it is wrapped as "prog (file: line N)".
        if (verbose) std::cerr << (programName ? programName : "") << " (";
        if (!currentFileName.empty()) std::cerr << currentFileName << ": ";
        std::cerr << "line " << lineNumber;
        if (verbose) std::cerr << ')';
        std::cerr << ": " << message << ".\n";
    }
    std::cerr.flush();
}

void reportCountedParseError(const char* message) {
    reportParseError(message);
    ++parseErrorCount;
}

std::string unknownCharacterMessage(const char* text) { return std::string("syntax error (") + text + ")"; }

}  // namespace veltra
