// Writes a reader's state into the app home (ZEPT_HOME, else the default one under HOME): every
// setting a reader can change, changed from its default through the app's own settings store,
// as months of use leave it (heads and pictures hidden, night theme, the largest text, a
// picture background).  A test or a benchmark that reads this home shows other rows than it
// expects.  Exits 1 when the settings could not be written.
#include <cstdio>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "core/UIBkImageView.h"

int main() {
  UIBkImageView::defaultSet();
  // Posting, reposting, head pictures, picture mode, shake, sounds and data saving.
  for (int type : {1, 2, 3, 4, 8, 9, 10}) UIBkImageView::changeCurSelect(false, type);
  UIBkImageView::changeCurIntSelect(0, 4);  // no pictures in lists
  UIBkImageView::changeCurIntSelect(2, 5);  // uploads at the lowest quality
  UIBkImageView::changeCurIntSelect(0, 6);  // the largest text
  UIBkImageView::setThemeBarImage(2);       // night
  UIBkImageView::setMainBackgroundImage(3);
  UIBkImageView::changeCurSelect(2);
  if (!NSUserDefaults::standardUserDefaults()->synchronize()) {
    std::fprintf(stderr, "zept_reader_home: the settings could not be written in %s\n",
                 NSHomeDirectory().c_str());
    return 1;
  }
  return 0;
}
