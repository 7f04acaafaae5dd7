// The process entry: the editor edition of the program.
#include "kavro_editor/launch.h"

int main(int argc, char** argv) { return kavro_editor::launch::main(0, argc, argv); }
