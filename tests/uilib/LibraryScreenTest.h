// The fixture of the library's tests that show its screens and tables: the views' fixture (the
// global navigator, like the rest of the process's state, is a fresh one's).
#pragma once

#include "uilib/LibraryViewTest.h"
#include "uilib/navigator/ULNavigator.h"

class LibraryScreenTest : public LibraryViewTest {};
