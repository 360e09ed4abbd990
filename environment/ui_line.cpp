/*
 * Setters store a changed endpoint and mark the line dirty, and LateUpdate then lays it out once,
 * however many changes were made. Posittionline can also run directly as a declared operation.
 */
#include "environment/ui_line.h"

#include <cmath>

namespace furrow {

FURROW_COMPONENT(UILine);

namespace {
bool differs(Vec2 a, Vec2 b) {
    const Vec2 d = a - b;
    // Compares squared distance, so moves shorter than about 0.00001 units are ignored.
    return d.x * d.x + d.y * d.y >= 1e-10f;
}
} // namespace

void UILine::StartPoint(Vec2 point) {
    if (!differs(point, vecStartPoint)) return;
    vecStartPoint = point;
    _bDirty = true;
}

void UILine::EndPoint(Vec2 point) {
    if (!differs(point, vecEndPoint)) return;
    vecEndPoint = point;
    _bDirty = true;
}

void UILine::declare(Declaration& d) {
    d.field("_bDirty", _bDirty).field("vecStartPoint", vecStartPoint);
    d.field("vecEndPoint", vecEndPoint).field("_fLineThickness", _fLineThickness);
    d.operation("Posittionline", &UILine::Posittionline);
}

void UILine::LateUpdate() {
    if (!_bDirty) return;
    _bDirty = false;
    Posittionline();
}

void UILine::Posittionline() {
    // From (0, 0) to (3, 4) the angle is about 53 degrees, and swapping the ends gives the same
    // tilt. A vertical line divides by zero to infinity, which atan turns into 90 degrees either
    // way.
    const float rise = vecEndPoint.y - vecStartPoint.y;
    const float run = vecEndPoint.x - vecStartPoint.x;
    // Two points in one place have no direction: a line of no length, lying flat.
    const float angle = rise == 0 && run == 0 ? 0.0f : std::atan(rise / run) * rad_to_deg;
    log_info("Line Rotation " + to_text(angle) + " Rise " + to_text(rise) + " Run " + to_text(run));

    const float length = (vecEndPoint - vecStartPoint).length();
    GameObject& rect = TargetGraphic() ? TargetGraphic()->game_object() : game_object();
    // The added thickness extends a one-unit graphic half a thickness past each endpoint.
    rect.set_local_scale({length + _fLineThickness, _fLineThickness, 1});
    rect.set_local_euler_angles({0, 0, angle});
    const Vec2 mid = (vecStartPoint + vecEndPoint) * 0.5f;
    rect.set_local_position({mid.x, mid.y, 0});
}

} // namespace furrow
