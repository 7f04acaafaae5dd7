// The process entry: the assistant edition of the program.
#include "kavro_editor/launch.h"

int main(int argc, char** argv) { return kavro_editor::launch::main(1, argc, argv); }
