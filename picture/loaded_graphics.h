#pragma once
// Placeholder of the graphics loaded by file name. The pictures issue
// replaces this file in place.
void ReleaseLoadedGraphics();
