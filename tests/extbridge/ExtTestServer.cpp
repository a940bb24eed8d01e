// A bridge server for the browser test: the test session on a given port and web folder.
#include "TestServerMain.h"
#include "TestSession.h"

int main(int argc, char** argv) { return orv::test::RunTestServer(argc, argv, orv::test::TestSessionClass()); }
