#pragma once

#include <QIcon>
#include <vector>

namespace quarvelin {

// The five 16 x 16 drive pictures of the lists, by index: 0 a disc in front of a drive (CD-ROM),
// 1 a drive with a green light (fixed, other kinds, TOTAL), 2 a drive on a network cable,
// 3 a drive with a red light (removable), 4 a memory module (RAM disk). Transparent around.
std::vector<QIcon> DrivePictures();

// Menu pictures: an information sign (white i on a dark blue disc) and an open door.
QIcon InformationSignPicture();
QIcon OpenDoorPicture();

}  // namespace quarvelin
