// What nodes draw with: textured or plain quads in view coordinates
// (origin bottom left, y up). The Windows layer draws them with OpenGL;
// tests record them.
#pragma once

#include "scene/base.h"

namespace cocos2d {

class CCTexture2D;

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    CCPoint apply(const CCPoint& p) const { return CCPoint(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    // this after `first`
    Affine concat(const Affine& first) const;
    Affine inverse() const;
};

struct Quad {
    CCPoint corner[4];  // bottom left, bottom right, top right, top left
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture rectangle in pixels, v from the top
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Quad& o) const {
        for (int i = 0; i < 4; ++i)
            if (!(corner[i] == o.corner[i])) return false;
        return u0 == o.u0 && v0 == o.v0 && u1 == o.u1 && v1 == o.v1 && r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // A quad of `texture` (null: a plain colour).
    virtual void drawQuad(CCTexture2D* texture, const Quad& quad) = 0;
};

}  // namespace cocos2d
