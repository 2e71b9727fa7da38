#include "tool/conversion.h"
#include "tool/entry_point.h"

int main(int argc, char** argv) { return runTool(argc, argv, convertFont); }
