#pragma once

#include <QPixmap>

// The four button images of a preview pane's toolbar, 32 x 25 pixels each on the button-face
// grey: an arrow curving anticlockwise, one curving clockwise, a circle with its left half
// black and its right half white, and a plain white image.
QPixmap RotateLeftImage();
QPixmap RotateRightImage();
QPixmap SmoothingImage();
QPixmap BlankImage();

inline constexpr int kButtonImageWidth = 32;
inline constexpr int kButtonImageHeight = 25;
