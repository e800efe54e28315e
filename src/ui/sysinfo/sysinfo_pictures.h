#pragma once

#include <QPixmap>

// The pictures of the About and System Information windows, drawn in code.
namespace quarvelin {

// 32 x 32: a light grey diamond with a dark outline on a blue-grey ground.
QPixmap LogoPicture();
// 16 x 16: a hard disk.
QPixmap HardDiskPicture();
// 16 x 16: a memory chip.
QPixmap MemoryChipPicture();
// 16 x 13: a swap file (a page with two arrows).
QPixmap SwapFilePicture();

}  // namespace quarvelin
