// Everything of the platform core in one include.
#pragma once

#include "platform/core/locale.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/windef.h"
#include "platform/core/winuser.h"
#include "platform/core/wingdi.h"
#include "platform/core/afxprofile.h"
