// A straight UI line between two points, drawn by stretching and turning the graphic on its object.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace furrow {

class UILine : public Component {
public:
    bool _bDirty = true;
    Vec2 vecStartPoint;
    Vec2 vecEndPoint;
    float _fLineThickness = 1;

    // Setting a point to a different value lays the line out again in the
    // next UI pass; setting the same value does nothing.
    Vec2 StartPoint() const { return vecStartPoint; }
    void StartPoint(Vec2 point);
    Vec2 EndPoint() const { return vecEndPoint; }
    void EndPoint(Vec2 point);
    Image* TargetGraphic() const { return get_component<Image>(); }

    void declare(Declaration& d) override;
    // The UI pass: after the frame's updates, so points moved in them show at once.
    void LateUpdate() override;

    void Posittionline();
};

} // namespace furrow
