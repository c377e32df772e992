// libFuzzer entry point for the reading page's stylesheet link.
#include "FuzzEntry.h"
#include "stylesheet/StylesheetLinkFuzzCheck.h"

ZEPT_FUZZ_TARGET("stylesheet_link", stylesheetLinkFuzzCheck)
