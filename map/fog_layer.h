#pragma once
#include "map/backdrop_layer.h"

// The fog drawn over the map and the characters.
class FogLayer : public BackdropLayer {
public:
    FogLayer() : BackdropLayer(Kind::Fog) {}
};
