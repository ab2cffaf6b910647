// Start-up of the wizards library: fills the worksheet views' table of
// column-wizard commands, finishers by guru kind and the Graph Wizard launch
// (ColumnWizardHooks, worksheet/KColWizGuru.h).
#pragma once

// Once, at start-up (the application's hook installer calls it).
void InstallColumnWizards();
