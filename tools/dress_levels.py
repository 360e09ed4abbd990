#!/usr/bin/env python3
"""Writes each level's scenery prefab from the level as its scene lays it out.

Run from the repository root after moving a level's checkpoints, finish, fail
object or field: `python3 tools/dress_levels.py`. It reads the three level
scenes, follows each level's route the way a driver takes it (nearest mark
first, the next stretch after a route arrow, then the level's task), and
writes scenes/prefabs/scenery_MODE_N.json: a dirt road along the route, the
hazard a player sees at the Fail object, the level's own trees, orchards,
pastures and hay yards kept clear of the route and of the way into the Fail
object, and over a level's field a camera zone that lifts the follow camera.
Nothing in it has a solid collider, so no scenery stands in a driver's way.
Each level object in the scene places its prefab as its "Scenery" child;
the script adds that placement where it is missing and touches nothing else.
"""

import json
import math
import random
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"
MODES = {"story": "StoryMode", "tractor": "TractorMode", "cargo": "CargoMode"}

ROUTE_CLEAR = 11.0  # scenery keeps this far from the middle of the route
FAIL_CLEAR = 9.0    # and from the way into the Fail object
HAZARDS = ["model_hazard_ditch", "model_hazard_rocks", "model_hazard_pond_edge"]


def r1(v):
    return round(v, 2)


def walk(obj, path, out, stage=False):
    name = obj.get("name", "")
    prefab = obj.get("prefab", "")
    pos = obj.get("position", [0, 0, 0])
    comps = [c.get("type") for c in obj.get("components", [])]
    here = path + "/" + name
    in_stage = stage or name.startswith("Stage")
    if prefab == "level_checkpoint":
        out["checkpoints"].append((pos, in_stage))
    elif prefab == "level_finish":
        out["finish"].append(pos)
    elif prefab == "level_fail":
        out["fails"].append(pos)
    elif prefab == "level_field_patch":
        out["patches"].append(pos)
    if any(c in ("arrow", "arrowchange", "ArrowP") for c in comps):
        out["arrows"].append(pos)
    if "milkingcomplete" in comps or "ActiveProps" in comps:
        out["tasks"].append(pos)
    for c in obj.get("children", []):
        walk(c, here, out, in_stage)


def route_of(level, start):
    """The points a driver passes, in order."""
    pos = start
    route = [start]
    visible = [p for p, s in level["checkpoints"] if not s] + level["arrows"]
    staged = [p for p, s in level["checkpoints"] if s]
    while visible:
        nxt = min(visible, key=lambda p: (p[0] - pos[0]) ** 2 + (p[2] - pos[2]) ** 2)
        visible.remove(nxt)
        if nxt in level["arrows"]:
            visible += staged
            staged = []
        route.append(nxt)
        pos = nxt
    for t in level["tasks"]:
        route.append(t)
    if level["patches"]:
        near = min(level["patches"], key=lambda p: (p[0] - pos[0]) ** 2 + (p[2] - pos[2]) ** 2)
        route.append(near)
    for f in level["finish"]:
        route.append(f)
    return route


def seg_dist(p, a, b):
    ax, az, bx, bz = a[0], a[2], b[0], b[2]
    dx, dz = bx - ax, bz - az
    l2 = dx * dx + dz * dz
    t = 0 if l2 == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / l2))
    qx, qz = ax + t * dx, az + t * dz
    return math.hypot(p[0] - qx, p[1] - qz)


def poly_dist(p, pts):
    if len(pts) == 1:
        return math.hypot(p[0] - pts[0][0], p[1] - pts[0][2])
    return min(seg_dist(p, pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def field_box(patches):
    if not patches:
        return None
    xs = [p[0] for p in patches]
    zs = [p[2] for p in patches]
    return (min(xs) - 4, max(xs) + 4, min(zs) - 4, max(zs) + 4)


def in_box(p, box, margin):
    return box and box[0] - margin < p[0] < box[1] + margin and box[2] - margin < p[1] < box[3] + margin


def place(prefab, x, z, yaw=0.0, name=None, scale=None):
    o = {"prefab": prefab, "position": [r1(x), 0, r1(z)]}
    if name:
        o["name"] = name
    if yaw:
        o["rotation"] = [0, r1(yaw), 0]
    if scale:
        o["scale"] = scale
    return o


def roads(route):
    out = []
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        length = math.hypot(dx, dz)
        if length < 1:
            continue
        yaw = math.degrees(math.atan2(dx, dz))
        n = max(1, int(math.ceil(length / 8)))
        for k in range(n):
            t = (k + 0.5) / n
            piece = place("model_road", a[0] + dx * t, a[2] + dz * t, yaw)
            piece["scale"] = [1, 1, r1(length / n / 8 + 0.08)]
            out.append(piece)
    return out


# Clusters of scenery, each a list of (prefab, dx, dz, yaw) around its middle.
def orchard(rng):
    return [("model_tree", (i - 1.5) * 7, (j - 1) * 7, rng.uniform(0, 360)) for i in range(4) for j in range(3)]


def woods(rng):
    return [("model_pine", rng.uniform(-10, 10), rng.uniform(-10, 10), rng.uniform(0, 360)) for _ in range(9)]


def pasture(rng):
    items = [("model_cow", rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(0, 360)) for _ in range(4)]
    for k in range(4):
        items.append(("model_fence", -4.5 + k * 3, -8, 0))
        items.append(("model_fence", -4.5 + k * 3, 8, 0))
        items.append(("model_fence", -8, -4.5 + k * 3, 90))
        items.append(("model_fence", 8, -4.5 + k * 3, 90))
    return items


def hay_yard(rng):
    items = []
    for i in range(3):
        for j in range(2):
            items.append(("model_hay_bale", i * 1.6 - 1.6, j * 2.8, 0))
    items.append(("model_hay_bale", -0.8, 1.4, 90))
    items.append(("model_tree", 6, -4, rng.uniform(0, 360)))
    return items


CLUSTERS = [("Orchard", orchard, 14), ("Woods", woods, 13), ("Pasture", pasture, 10), ("HayYard", hay_yard, 6)]


def dress(mode, index, level, start):
    rng = random.Random(f"{mode}{index}")
    route = route_of(level, start)
    box = field_box(level["patches"])
    fails = level["fails"]
    fail_ways = [[start, f] for f in fails]

    def clear(x, z, radius):
        p = (x, z)
        if poly_dist(p, route) < ROUTE_CLEAR + radius:
            return False
        if any(poly_dist(p, way) < FAIL_CLEAR + radius for way in fail_ways):
            return False
        if in_box(p, box, 10 + radius):
            return False
        # The farmyard behind the start belongs to the farm's own prefab.
        if -45 < x < 30 and -45 < z < 8 + radius:
            return False
        return abs(x) < 240 and abs(z) < 240

    children = roads(route)
    for k, f in enumerate(fails):
        hazard = HAZARDS[(index + k) % len(HAZARDS)]
        yaw = rng.choice([0, 90]) if hazard == "model_hazard_ditch" else rng.uniform(0, 360)
        # Rocks big enough to read as a hazard from the road.
        scale = [1.5, 1.5, 1.5] if hazard == "model_hazard_rocks" else None
        children.append(place(hazard, f[0], f[2], yaw, name="Hazard" if k == 0 else f"Hazard{k}", scale=scale))

    xs = [p[0] for p in route] + [f[0] for f in fails]
    zs = [p[2] for p in route] + [f[2] for f in fails]
    lo_x, hi_x, lo_z, hi_z = min(xs) - 45, max(xs) + 45, min(zs) - 10, max(zs) + 45
    taken = []
    order = CLUSTERS[index % len(CLUSTERS):] + CLUSTERS[: index % len(CLUSTERS)]
    for name, make, radius in order + order[:2]:
        for _ in range(200):
            x, z = rng.uniform(lo_x, hi_x), rng.uniform(lo_z, hi_z)
            if not clear(x, z, radius) or any(math.hypot(x - tx, z - tz) < radius + tr + 4 for tx, tz, tr in taken):
                continue
            taken.append((x, z, radius))
            yaw = rng.uniform(-30, 30)
            c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            group = {"name": f"{name}{len(taken)}", "position": [r1(x), 0, r1(z)], "rotation": [0, r1(yaw), 0], "children": []}
            for prefab, dx, dz, iyaw in make(rng):
                # Every piece of the group stays clear as well.
                wx, wz = x + dx * c + dz * s, z - dx * s + dz * c
                if clear(wx, wz, 1.5):
                    group["children"].append(place(prefab, dx, dz, iyaw))
            if group["children"]:
                children.append(group)
            break

    # Lone trees along the way, on both sides.
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        length = math.hypot(dx, dz)
        if length < 15:
            continue
        nx, nz = dz / length, -dx / length
        t = 10.0
        while t < length - 5:
            side = rng.choice([-1, 1])
            off = rng.uniform(ROUTE_CLEAR + 2, ROUTE_CLEAR + 9)
            x = a[0] + dx / length * t + nx * off * side
            z = a[2] + dz / length * t + nz * off * side
            if clear(x, z, 2) and all(math.hypot(x - tx, z - tz) > tr + 3 for tx, tz, tr in taken):
                children.append(place(rng.choice(["model_tree", "model_pine", "model_tree"]), x, z, rng.uniform(0, 360)))
            t += rng.uniform(14, 22)

    # Over the field the follow camera climbs and pulls back, so the driver
    # sees the rows ahead while working them.
    if box:
        children.append({
            "name": "FieldView",
            "position": [r1((box[0] + box[1]) / 2), 1, r1((box[2] + box[3]) / 2)],
            "components": [
                {"type": "BoxCollider", "fields": {"size": [r1(box[1] - box[0] + 8), 3, r1(box[3] - box[2] + 8)], "is_trigger": True}},
                {"type": "camera", "fields": {"distance": 11, "height": 6, "DRVCam": "/Camera"}},
            ],
        })
    # Hay bales at the field's corners, the field's edge marked for the driver.
    if box:
        for cx, cz in ((box[0] - 12, box[2] - 12), (box[1] + 12, box[3] + 12), (box[0] - 12, box[3] + 12)):
            if clear(cx, cz, 2):
                children.append(place("model_hay_bale", cx, cz, rng.uniform(0, 360)))
    return {"name": "Scenery", "children": children}, route


def scene_levels(scene):
    data = json.loads((SCENES / f"{scene}.json").read_text())
    levels = points = None
    for o in data["objects"]:
        if o.get("name") == "Levels":
            levels = o["children"]
        if o.get("name") == "Points":
            points = {c["name"]: c.get("position", [0, 0, 0]) for c in o.get("children", [])}
    return levels, points


def add_placements(scene, mode, names):
    path = SCENES / f"{scene}.json"
    text = path.read_text()
    for n in names:
        prefab = f"scenery_{mode}_{n}"
        if f'"{prefab}"' in text:
            continue
        pattern = re.compile(r'(\n(\s*)"name": "Level%d",\n\s*"active": false,\n\s*"children": \[\n)' % n)
        m = pattern.search(text)
        if not m:
            raise SystemExit(f"{scene}: no Level{n} object laid out as expected")
        indent = m.group(2) + "  "
        line = f'{indent}{{"prefab": "{prefab}", "name": "Scenery"}},\n'
        text = text[: m.end()] + line + text[m.end():]
    path.write_text(text)


def write_prefab(name, obj):
    lines = ['{"name": "%s", "children": [' % obj["name"]]
    for i, c in enumerate(obj["children"]):
        sep = "," if i + 1 < len(obj["children"]) else ""
        lines.append("    " + json.dumps(c) + sep)
    lines.append("]}")
    (SCENES / "prefabs" / f"{name}.json").write_text("\n".join(lines) + "\n")


def main():
    for mode, scene in MODES.items():
        levels, points = scene_levels(scene)
        names = []
        for lv in levels:
            n = int(lv["name"][len("Level"):])
            found = {"checkpoints": [], "finish": [], "fails": [], "patches": [], "arrows": [], "tasks": []}
            walk(lv, "", found)
            start = points.get(f"Vehicle{n}", [0, 0, 0])
            prefab, route = dress(mode, n, found, start)
            write_prefab(f"scenery_{mode}_{n}", prefab)
            names.append(n)
            near = [poly_dist((f[0], f[2]), route) for f in found["fails"]]
            print(f"{scene} Level{n}: {len(prefab['children'])} pieces; fail off route by {', '.join(f'{d:.1f} m' for d in near)}")
        add_placements(scene, mode, names)


if __name__ == "__main__":
    main()
