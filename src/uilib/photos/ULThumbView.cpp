/*
 * Builds one clipped grid-thumbnail button: its background colour comes from the global style
 * sheet and its look from the "thumbView:" styles.
 */
#include "uilib/photos/ULThumbView.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "uilib/style/ULStyleSheet.h"

ULThumbView::ULThumbView(CGRect frame) : ULButton(frame) {
  setBackgroundColor(ULStyleSheet::globalStyleSheet()
                         ->performSelector("thumbnailBackgroundColor")
                         .object<UIColor>());
  setClipsToBounds(true);
  setStylesWithSelector("thumbView:");
}

NS_CLASS_IMPLEMENTATION(ULThumbView) {}
