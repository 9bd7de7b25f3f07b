#pragma once

#include <QPixmap>

// The four button images of a preview pane's toolbar, 32 x 25 pixels each: an arrow curving
// anticlockwise, one curving clockwise, a circle with its left half black and its right half
// white, and a plain white image. The first three have no background of their own: the
// toolbar loaded its grey background as the button face, so the images sit on the face colour.
QPixmap RotateLeftImage();
QPixmap RotateRightImage();
QPixmap SmoothingImage();
QPixmap BlankImage();

inline constexpr int kButtonImageWidth = 32;
inline constexpr int kButtonImageHeight = 25;
