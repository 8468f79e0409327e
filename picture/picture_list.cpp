// Placeholder: see the header.
#include "picture/picture_list.h"

PictureList Pictures;

void PictureList::Clear(bool) { pictures.clear(); }
void UpdatePictures() {}
void DrawPictureLayer(int) {}
