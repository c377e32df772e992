// libFuzzer entry point for the table items' archives.
#include "FuzzEntry.h"
#include "tableitems/TableItemArchiveFuzzCheck.h"

ZEPT_FUZZ_TARGET("table_item_archive", tableItemArchiveFuzzCheck)
