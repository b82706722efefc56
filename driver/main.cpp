// driver/main.cpp: the program entry.
#include "core/blockpool.h"
#include "core/finish.h"
#include "driver/options.h"
#include "driver/run.h"

// Heap and exit setup come first; the options then fill run, and runDriver's result becomes the
// exit status.
int main(int argc, char** argv) {
    veltra::preferHugePagesForHeap();
    veltra::installExitChecks();
    veltra::RUNSETTINGS run;
    veltra::parseOptions(argc, argv, run);
    return veltra::runDriver(run);
}
