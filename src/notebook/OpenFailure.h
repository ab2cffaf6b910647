// Whether the notebook whose open failed last has told the user why (its own
// message, or a password prompt the user left), so that the caller adds no
// general message of its own.
#pragma once

namespace notebook_open {

void NoteFailureTold();
// Gives the note and clears it.
bool TakeFailureTold();

}  // namespace notebook_open
