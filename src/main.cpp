#include "app/lib.h"

int main(int argc, char** argv) { return tarnwick::run(argc, argv); }
