#pragma once
#include "map/backdrop_layer.h"

// The far-view background drawn under the map.
class PanoramaLayer : public BackdropLayer {
public:
    PanoramaLayer() : BackdropLayer(Kind::Panorama) {}
};
