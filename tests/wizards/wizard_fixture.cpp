/*
 * Defines PickView's runtime class once, outside the header, avoiding duplicate definitions.
 */
#include "tests/wizards/wizard_fixture.h"

IMPLEMENT_DYNCREATE(PickView, KRQVDWClientItemView)
