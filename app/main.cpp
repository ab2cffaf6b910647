// vennora: the program. Without a display it runs headless: it does what its
// command line asks, answers questions with their defaults (printed on
// standard error) and ends as File/Exit does.
#include "application/KRQVNotebookApp.h"

// The one application object.
static KRQVNotebookApp theApp;

int main(int argc, char** argv) { return RunVennora(argc, argv); }
