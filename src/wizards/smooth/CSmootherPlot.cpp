// Plotting the smoothing results.
#include "wizards/smooth/CSmoother.h"

void CSmoother::CreateDataSource() {}

void CSmoother::FreeDataSource() {}

void CSmoother::Plot() {}

void CSmoother::DeletePreviewPage() {}
