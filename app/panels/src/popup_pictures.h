#pragma once
// The pictures of the wait and progress boxes, drawn in code: two 32 x 32
// animation frames each.

#include <QPixmap>
#include <vector>

std::vector<QPixmap> MakeWaitFrames();
std::vector<QPixmap> MakeProgressFrames();
