#pragma once
// The pictures of the calibration lists, drawn in code: six 64 x 16 state
// pictures (a coloured mark on the left, a light field on the right), the check
// mark (transparent apart from the mark) and the three 8 x 16 header images
// (blank, ascending, descending).

#include <QPixmap>
#include <vector>

std::vector<QPixmap> MakeRowPictures();
std::vector<QPixmap> MakeSortMarkPictures();
