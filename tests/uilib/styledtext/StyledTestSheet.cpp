/*
 * Registers StyledTestSheet's four style methods under the class names that test markup uses.
 */
#include "StyledTextSupport.h"

NS_CLASS_IMPLEMENTATION(StyledTestSheet) {
  c.method("floatLeft", &StyledTestSheet::floatLeft);
  c.method("floatRight", &StyledTestSheet::floatRight);
  c.method("plainLink", &StyledTestSheet::plainLink);
  c.method("bigText", &StyledTestSheet::bigText);
}
