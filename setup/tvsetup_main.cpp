// _TVSETUP.EXE: the deferred file mover, a console program.
#include "setup/mover.h"

int main(int argc, char** argv) { return MoveDeferredFiles(argc, argv); }
