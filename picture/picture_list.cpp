// Placeholder: see the header.
#include "picture/picture_list.h"

void PictureList::Clear(bool) { pictures.clear(); }
void UpdatePictures() {}
void DrawPictureLayer(int) {}
