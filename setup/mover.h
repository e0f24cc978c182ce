// _TVSETUP: after Windows has closed, moves each file of the install
// directory's ~TVSETUP.LMV to where its in-use copy was.
#pragma once

// argv[1] is the install directory when it is the only argument, else the
// current directory is. Returns 0 when every file was moved, 1 when some could
// not be (they stay listed), 2 when there is no list.
int MoveDeferredFiles(int argc, char** argv);
