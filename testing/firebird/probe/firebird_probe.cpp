// A second workstation on a database, driven by SecondWorkstation in the concurrency tests.
#include "testing/firebird/WorkstationProbe.h"

int main(int argc, char** argv) { return testing_support::RunWorkstationProbe(argc, argv); }
